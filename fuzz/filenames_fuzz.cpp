// File names: bytes -> text -> bytes is the identity for every byte string; valid UTF-8 reads
// as Qt reads it; a shown name holds no control character and no lone surrogate.
#include "FileNames.h"

#include <QString>
#include <QStringDecoder>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const QString name = FileNameFromBytes(bytes);
    Check(FileNameBytes(name) == bytes);

    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(QByteArrayView(bytes.data(), qsizetype(size)));
    if (!utf8.hasError()) Check(name == decoded);

    const QString shown = ShownFileName(name);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const char16_t unit = shown[i].unicode();
        Check(unit >= 0x20 && unit != 0x7F && !(unit >= 0x80 && unit <= 0x9F));
        if (QChar::isHighSurrogate(unit)) {
            Check(i + 1 < shown.size() && QChar::isLowSurrogate(shown[i + 1].unicode()));
            ++i;
        } else {
            Check(!QChar::isSurrogate(unit));
        }
    }
    return 0;
}
