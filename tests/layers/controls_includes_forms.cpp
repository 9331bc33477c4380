// A control must not see the window class.
#include "Form.h"
