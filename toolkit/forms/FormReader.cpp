#include "FormReader.h"

#include "Exception.h"
#include "FormWriter.h"

#include <QFile>

#include <utility>

bool TFormReader::IsReservedName(const QString& name) {
    return IsReservedComponentName(name);
}

TFormReader::TFormReader(TClassTable classes) : classes_(std::move(classes)) {}

void TFormReader::Read(QObject* root, const QString& path) const {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(
            QStringLiteral("Formular %1 kann nicht gelesen werden").arg(path).toStdString());
    ReadText(root, file.readAll(), path);
}

void TFormReader::ReadText(QObject* root, const QByteArray& text, const QString& sourceName) const {
    WriteForm(ParseForm(text, sourceName), root, classes_, sourceName);
}
