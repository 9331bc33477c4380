#include "Shell.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include <cstring>

namespace {

bool IsEmpty(const char* text) {
    return text == nullptr || *text == '\0';
}

} // namespace

int ShellExecuteA(QWidget* /*owner*/, const char* verb, const char* file, const char* parameters,
                  const char* /*directory*/, int /*showCommand*/) {
    if (verb == nullptr || std::strcmp(verb, "open") != 0) return SE_ERR_NOASSOC;
    if (!IsEmpty(parameters)) return SE_ERR_NOASSOC;
    if (IsEmpty(file)) return SE_ERR_FNF;

    // Tolerant parsing keeps a well-formed link exactly as written and percent-encodes stray
    // characters such as spaces, so what reaches the opener is always one encoded URL.
    const QUrl url(QString::fromUtf8(file), QUrl::TolerantMode);
    // Without a scheme Qt would take the text for a local file name; that is not a link.
    if (!url.isValid() || url.isRelative()) return SE_ERR_FNF;

    return QDesktopServices::openUrl(url) ? SE_OPENED : SE_ERR_ACCESSDENIED;
}
