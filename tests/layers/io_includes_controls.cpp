// The file unit must not see the controls.
#include "Memo.h"
