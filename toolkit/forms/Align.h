#pragma once

class QWidget;

// How a control sits in its parent's client area. alTop and alBottom controls span the full
// width and keep their own height, alLeft and alRight span the height left over and keep their
// width, alClient takes what remains. Aligned controls follow every resize of the parent; all
// other controls keep their place relative to the top-left corner.
enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

void SetAlign(QWidget* control, TAlign align);
TAlign Align(const QWidget* control);
