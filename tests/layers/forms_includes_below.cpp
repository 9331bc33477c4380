// Everything below the window class is there for it.
#include "ByteDocument.h"
#include "ErrorBox.h"
#include "Form.h"
#include "Memo.h"
#include "WholeFile.h"

int FormsSeeTheLayersBelow() {
    return TForm::DesignPixelsPerInch;
}
