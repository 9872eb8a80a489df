#pragma once

class QWidget;
class TVisualStyles;

// Gives the visual styles their Qt side: a style becomes the style sheet of the whole
// application (the system style: none), and `mainWindow` keeps its position around a switch
// unless it is maximised.
void ConnectVisualStyles(TVisualStyles &styles, QWidget *mainWindow);
