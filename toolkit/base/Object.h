#pragma once

#include <QObject>

// Every component is a Qt object; handlers receive the control that was clicked as a TObject.
using TObject = QObject;
