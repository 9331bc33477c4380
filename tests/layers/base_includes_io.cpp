// The bottom layer must not see the file unit.
#include "WholeFile.h"
