// The ordered list of files to encode, one row per full path. It keeps "Remove",
// "Move up", "Move down" and "Encode!" in step with its rows and selection, takes files
// dropped on it, and saves and opens list files.
#pragma once

#include <memory>

#include "kits/interface/ListView.h"

class BButton;
class BFilePanel;
class BListItem;
class MainWindow;

class FilesList : public BListView
{
public:
    FilesList(BRect frame, MainWindow* window);
    ~FilesList() override;

    // Drops of files (B_SIMPLE_DATA with "refs") add one row per file.
    void MessageReceived(BMessage* message) override;
    // Delete removes the selected rows as the "Remove" button does, when it is enabled.
    void KeyDown(const char* bytes, int32 numBytes) override;
    bool AddItem(BListItem* item) override;
    bool AddItem(BListItem* item, int32 index) override;
    // The button rule: "Remove" with any selection, "Move up"/"Move down" with exactly
    // one selected row that can move that way.
    void SelectionChanged() override;
    // Named after its tab, the label a sighted user reads for it.
    void GetAccessibleNode(AccessibleNode* node) const override;

    void AddFile(const char* path);
    void RemoveFiles();
    // Move the one selected row and keep it in view.
    void MoveUp();
    void MoveDown();
    void Clear();
    int32 CountSelected() const;

    // List files; failures are shown to the user in an alert. A null path (a document
    // that could not be reached) is such a failure. Save keeps the mode and owner of a
    // list it replaces; Open reads only a regular file, and keeps the rows there are when
    // the file has neither the header nor a row (it is no list). Open replaces the rows
    // unless "dont_clear_on_open" is set, or `mayClear` is false.
    void Save(const char* path);
    void Open(const char* path, bool mayClear = true);
    void ShowSave();
    void ShowOpen();

    // Filled in by the "Files" tab right after construction.
    void SetButtons(BButton* encode, BButton* remove, BButton* moveUp, BButton* moveDown);

private:
    void FreeAllRows();

    std::unique_ptr<BFilePanel> savePanel;
    std::unique_ptr<BFilePanel> openPanel;
    MainWindow* ownerWindow;
    BButton* encodeButton = nullptr;
    BButton* removeButton = nullptr;
    BButton* moveUpButton = nullptr;
    BButton* moveDownButton = nullptr;
};
