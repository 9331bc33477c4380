/*
 * Turns a message, with its source name and line, into a thrown Exception.
 */
#include "FormSyntax.h"

#include "Exception.h"
#include "Messages.h"

void FormError(const QString& source, int line, const QString& what) {
    throw Exception(Msg::FormAt(source, line, what));
}
