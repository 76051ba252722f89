// The ATK objects of the program, kept in step with the windows' published trees. Lives
// on the bridge's GLib thread and is used only there: the windows' trees reach it as
// values, and what it cannot find in them (a list's rows) it asks of the host, which
// waits for a busy window a short while at most.
//
// Each change between a window's last tree and its new one is told as ATK tells it:
// names and descriptions (property changes), states, text inserted and removed, values,
// selections, children added and removed, and windows created, activated, deactivated
// and destroyed.
#pragma once

#include <atk/atk.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "kits/interface/AccessibilityBridge.h"

class AccessibleModel;

// What an ATK object of ours stands for: a window, a view, a part of a view or a row.
struct AccessibleEntry {
    AccessibleModel* model = nullptr;
    AtkObject* object = nullptr;       // the model's reference
    AccessibleEntry* parent = nullptr; // null for a window (its parent is the application)
    int32 window = 0;
    AccessibleNode node; // its children's nodes left out: see children
    std::vector<AccessibleEntry*> children;
    int32 indexInParent = 0;
    // Rows made so far, for lists (owned by the model, as every entry).
    std::map<int32, AccessibleEntry*> rows;
};

class AccessibleModel
{
public:
    AccessibleModel(AccessibilityHost* host, AtkObject* application);
    ~AccessibleModel();
    AccessibleModel(const AccessibleModel&) = delete;
    AccessibleModel& operator=(const AccessibleModel&) = delete;

    // A window's new tree; the first one creates the window.
    void Apply(const AccessibleWindow& given);
    void Close(int32 window);
    // Every window gone, each object defunct.
    void Clear();

    int32 CountWindows() const { return int32(fWindowOrder.size()); }
    AtkObject* WindowAt(int32 index) const;
    int32 IndexOfWindow(const AccessibleEntry* entry) const;

    // For the objects' interfaces.
    int32 CountChildren(const AccessibleEntry* entry) const;
    // A new reference, or null. A list's rows are made here, when first asked for.
    AtkObject* RefChild(AccessibleEntry* entry, int32 index);
    // In screen (ATK_XY_SCREEN), window or parent coordinates, device pixels.
    void GetExtents(const AccessibleEntry* entry, AtkCoordType type, int* x, int* y, int* width,
                    int* height) const;
    bool Request(const AccessibleEntry* entry, AccessibleRequest::Kind kind, int32 index = 0,
                 int32 start = 0, int32 end = 0, std::string text = std::string());
    // The list's row or the tab list's tab that is the index-th selected; a new reference.
    AtkObject* RefSelected(AccessibleEntry* entry, int32 index);
    int32 CountSelected(const AccessibleEntry* entry) const;
    bool IsChildSelected(const AccessibleEntry* entry, int32 index) const;

private:
    struct Key {
        int32 window;
        int32 view;
        int32 part;
        bool operator<(const Key& other) const
        {
            return std::tie(window, view, part) < std::tie(other.window, other.view, other.part);
        }
    };
    struct WindowState {
        AccessibleEntry* root = nullptr;
        float screenLeft = 0;
        float screenTop = 0;
        float scale = 1;
    };

    AccessibleEntry* Create(const AccessibleNode& node, int32 window, AccessibleEntry* parent);
    // Brings entry (and its subtree) to node, telling each change.
    void Update(AccessibleEntry* entry, const AccessibleNode& node,
                std::map<Key, AccessibleEntry*>& old);
    void UpdateFields(AccessibleEntry* entry, const AccessibleNode& node);
    void UpdateRows(AccessibleEntry* entry, const AccessibleNode& node);
    void Destroy(AccessibleEntry* entry);
    void DropRows(AccessibleEntry* entry);
    void Index(AccessibleEntry* entry, std::map<Key, AccessibleEntry*>& into);
    const WindowState* StateOf(int32 window) const;

    AccessibilityHost* fHost;
    AtkObject* fApplication;
    std::map<int32, WindowState> fWindows;
    std::vector<int32> fWindowOrder;
};

// The entry an ATK object of ours stands for; null for one that is gone (defunct).
AccessibleEntry* accessible_entry(gpointer object);
