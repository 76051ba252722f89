// What a screen reader is told about a window: a tree of plain values, made in the
// window's thread with the window locked and handed to the accessibility bridge, which
// answers from it without touching the views. Views say what they are (BView's
// GetAccessibleNode); the window walks them (AccessibleTree) and publishes the tree when
// it changed.
//
// A node is named by the token of its view (BHandler::Token) and a part: -1 for the view
// itself, an index for what a view shows that is not a view of its own (a menu's items,
// a tab view's tabs, a list's rows). A list's rows are never in the tree: the list says
// how many there are, and the bridge asks for the few it needs (rows made on demand).
//
// Frames are in the window's coordinates, logical pixels, edges included, as BRect's.
#pragma once

#include <string>
#include <vector>

#include "kits/support/SupportDefs.h"

enum class AccessibleRole : uint8 {
    Panel, // a plain container; left out of the tree, its children take its place
    Frame,
    Dialog,
    Alert,
    MenuBar,
    Menu,
    MenuItem,
    CheckMenuItem,
    RadioMenuItem,
    Separator,
    PushButton,
    CheckBox,
    Entry, // one line of editable text with its label (BTextControl)
    Text,  // a text view (BTextView), one line or many
    Label,
    List,
    ListItem,
    ScrollPane,
    ScrollBar,
    PageTabList,
    PageTab,
    ComboBox,
    ProgressBar,
};

// States, as bits of AccessibleNode::states.
enum accessible_state : uint32 {
    B_ACCESSIBLE_ENABLED = 1u << 0, // enabled and sensitive
    B_ACCESSIBLE_FOCUSABLE = 1u << 1,
    B_ACCESSIBLE_FOCUSED = 1u << 2,
    B_ACCESSIBLE_CHECKABLE = 1u << 3,
    B_ACCESSIBLE_CHECKED = 1u << 4,
    B_ACCESSIBLE_SELECTABLE = 1u << 5,
    B_ACCESSIBLE_SELECTED = 1u << 6,
    B_ACCESSIBLE_SHOWING = 1u << 7, // on screen: the window is shown and the view visible
    B_ACCESSIBLE_VISIBLE = 1u << 8,
    B_ACCESSIBLE_MODAL = 1u << 9,
    B_ACCESSIBLE_EDITABLE = 1u << 10,
    B_ACCESSIBLE_ACTIVE = 1u << 11, // a window with the keyboard
    B_ACCESSIBLE_SINGLE_LINE = 1u << 12,
    B_ACCESSIBLE_MULTI_LINE = 1u << 13,
    B_ACCESSIBLE_MULTISELECTABLE = 1u << 14,
    B_ACCESSIBLE_MANAGES_DESCENDANTS = 1u << 15, // rows on demand: not to be walked
    B_ACCESSIBLE_HORIZONTAL = 1u << 16,
    B_ACCESSIBLE_VERTICAL = 1u << 17,
    B_ACCESSIBLE_EXPANDABLE = 1u << 18, // opens a menu
};

struct AccessibleFrame {
    float left = 0;
    float top = 0;
    float right = -1;
    float bottom = -1;

    bool operator==(const AccessibleFrame&) const = default;
};

struct AccessibleValue {
    double current = 0;
    double minimum = 0;
    double maximum = 0;

    bool operator==(const AccessibleValue&) const = default;
};

struct AccessibleNode {
    int32 view = 0;  // the view's token (for a menu's parts: the menu's)
    int32 part = -1; // -1: the view itself
    AccessibleRole role = AccessibleRole::Panel;
    std::string id; // the view's name (BHandler::Name), for scripts and tests, never read out
    std::string name;
    std::string description;
    uint32 states = 0;
    AccessibleFrame frame;
    // What the Action interface offers, by name ("click", "toggle", "activate", "open").
    std::vector<std::string> actions;
    // Text and caret (in characters) for labels, entries and text views.
    bool hasText = false;
    std::string text;
    int32 caret = -1;
    // A bar's or a scroll bar's value.
    bool hasValue = false;
    AccessibleValue value;
    // Lists: how many rows, which are selected, and a stamp that changes whenever the
    // rows' content may have (rows the bridge made are then made again).
    int32 rowCount = -1;
    std::vector<int32> selectedRows;
    uint32 rowStamp = 0;
    std::vector<AccessibleNode> children;

    bool operator==(const AccessibleNode&) const = default;
};

// One window's tree. The root is the window: role Frame, Dialog or Alert, named by the
// title, its frame the window's bounds.
struct AccessibleWindow {
    int32 window = 0; // the window's looper token
    AccessibleNode root;
    // Where the window's left-top is on the screen (logical pixels), and how many device
    // pixels a logical pixel is: extents go to screen readers in device pixels.
    float screenLeft = 0;
    float screenTop = 0;
    float scale = 1;

    bool operator==(const AccessibleWindow&) const = default;
};

// What a screen reader asks a view to do; carried to the window's thread and handed to
// the view (BView::HandleAccessibleRequest).
struct AccessibleRequest {
    enum class Kind : uint8 {
        Action,         // index: which of the node's actions
        Focus,          // take the keyboard focus
        SetText,        // text: the whole new text
        InsertText,     // text at start (characters)
        DeleteText,     // characters start..end (end not included)
        SetCaret,       // start
        Select,         // index: a row or a tab
        Deselect,       // index: a row
        SelectAll,      // every row of a list that allows many
        ClearSelection, // no row selected
    };

    Kind kind = Kind::Action;
    int32 window = 0;
    int32 view = 0;
    int32 part = -1;
    int32 index = 0;
    int32 start = 0;
    int32 end = 0;
    std::string text;
};
