#include "FormSyntax.h"

#include "Exception.h"

void FormError(const QString& source, int line, const QString& what) {
    throw Exception(
        QStringLiteral("Formular %1, Zeile %2: %3").arg(source).arg(line).arg(what).toStdString());
}
