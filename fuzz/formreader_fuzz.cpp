// Arbitrary text read as a form resource into a throwaway window: the reader may refuse it with
// Exception, but must never crash, hang or touch memory it does not own.
#include "Exception.h"
#include "Form.h"
#include "FormReader.h"
#include "Url.h"

#include <QApplication>
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// A window with one handler, so that OnClick lines can bind.
class TFuzzForm : public TForm {
    Q_OBJECT

public:
    Q_INVOKABLE void Click(TObject* /*Sender*/) {}
};

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const FormReader reader = [] {
        ClassTable classes = ToolkitClasses();
        RegisterUrlClasses(classes);
        return FormReader(classes);
    }();
    TFuzzForm form;
    try {
        reader.ReadText(
            &form, QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)),
            QStringLiteral("fuzz.form"));
    } catch (const Exception& error) {
        // A refused resource is the expected outcome for most inputs. Shown on request, to check
        // how far a seed gets: formreader_fuzz fuzz/corpus/formreader/* with FUZZ_SHOW_ERRORS=1.
        if (std::getenv("FUZZ_SHOW_ERRORS") != nullptr) std::fprintf(stderr, "%s\n", error.what());
    }
    return 0;
}

#include "formreader_fuzz.moc"
