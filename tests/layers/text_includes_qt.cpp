// A byte unit must not see Qt.
#include <QString>
