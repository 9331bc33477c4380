// The file unit must not see Qt's widgets, although the error box below it uses them.
#include <QWidget>
