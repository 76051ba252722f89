// The main window's tab view, holding its three panels.
#pragma once

#include "kits/interface/TabView.h"

class BButton;
class EncoderView;
class FilesView;
class MainWindow;
class OptionsView;

class TabView : public BTabView
{
public:
    TabView(BRect frame, BButton* encodeButton, MainWindow* window);
    ~TabView() override;

    FilesView* filesView = nullptr;
    EncoderView* encoderView = nullptr;
    OptionsView* optionsView = nullptr;
};
