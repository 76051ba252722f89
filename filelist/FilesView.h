// The "Files" tab: the file list in a scroll view, "Move up" and "Move down" at the
// left, "Add..." and "Remove" at the right, and the "Add files" panel.
#pragma once

#include <memory>

#include "kits/interface/View.h"

class BButton;
class BFilePanel;
class BScrollView;
class FilesList;
class MainWindow;

class FilesView : public BView
{
public:
    FilesView(BRect frame, BButton* encodeButton, MainWindow* window);
    ~FilesView() override;

    FilesList* GetFilesList() const { return fileList; }
    BFilePanel* AddPanel() const { return addPanel.get(); }

private:
    BButton* addButton = nullptr;
    BButton* removeButton = nullptr;
    BButton* moveUpButton = nullptr;
    BButton* moveDownButton = nullptr;
    BScrollView* scrollView = nullptr;
    FilesList* fileList = nullptr;
    std::unique_ptr<BFilePanel> addPanel;
};
