// A byte unit must not see the controls.
#include "Memo.h"
