/*
 * Loads a form's bytes, parses them completely and only then lets the writer change the window.
 * Read passes its path on as the source name, so errors found in the text name the file.
 */
#include "FormReader.h"

#include "Exception.h"
#include "FormWriter.h"
#include "Messages.h"

#include <QFile>

#include <utility>

bool FormReader::IsReservedName(const QString& name) {
    return IsReservedComponentName(name);
}

FormReader::FormReader(ClassTable classes) : classes_(std::move(classes)) {}

void FormReader::Read(QObject* root, const QString& path) const {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw Exception(Msg::FormNotReadable(path));
    ReadText(root, file.readAll(), path);
}

void FormReader::ReadText(QObject* root, const QByteArray& text, const QString& sourceName) const {
    WriteForm(ParseForm(text, sourceName), root, classes_, sourceName);
}
