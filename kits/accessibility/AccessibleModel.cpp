/*
 * Turns published window trees into ATK objects, and the difference between two trees of a window
 * into ATK signals. Apply is the way in: an unknown window is built by Create, a known one is
 * compared with its new tree by Update, which sees to an entry's fields, then its rows, then its
 * children. List rows take another path: RefChild makes them from the host's descriptions when
 * asked, and they live in an entry's rows, not among its children. fWindows and fWindowOrder hold
 * the same windows, the second in the order ATK counts them.
 */
#include "kits/accessibility/AccessibleModel.h"

#include <algorithm>
#include <cmath>

#include "kits/accessibility/AtkObjectTypes.h"
#include "kits/accessibility/AtkRoles.h"
#include "kits/accessibility/TextBoundaries.h"

namespace
{

// Rows kept made at once; past it the made rows are dropped and made again when asked,
// so scrolling through a long list never piles objects up.
constexpr size_t kMostRowsKept = 1000;
// Rows appended at once that are told one by one; past it a list tells only that its
// content changed.
constexpr int32 kMostRowsTold = 16;

// D-Bus carries only valid UTF-8, and file names need not be: bad bytes read as U+FFFD.
std::string ValidText(const std::string& text)
{
    // Given a length, g_utf8_validate also refuses a NUL inside the text and g_utf8_make_valid
    // replaces it, so reading the result back as a C string cuts nothing off.
    if (g_utf8_validate(text.data(), gssize(text.size()), nullptr))
        return text;
    gchar* valid = g_utf8_make_valid(text.data(), gssize(text.size()));
    std::string result = valid;
    g_free(valid);
    return result;
}

// The node and its subtree with every text valid.
AccessibleNode Valid(const AccessibleNode& node)
{
    // The caller's tree is left as it was; the copy carries frames, states and row data over
    // unchanged.
    AccessibleNode valid = node;
    valid.id = ValidText(node.id);
    valid.name = ValidText(node.name);
    valid.description = ValidText(node.description);
    valid.text = ValidText(node.text);
    for (std::string& action : valid.actions)
        action = ValidText(action);
    for (AccessibleNode& child : valid.children)
        child = Valid(child);
    return valid;
}

// Which interfaces an object has follows from its role when it was created. Emitters ask here
// first, because emitting a signal by name on a type that lacks it only logs a warning.
bool Implements(AtkObject* object, GType iface)
{
    return G_TYPE_CHECK_INSTANCE_TYPE(object, iface);
}

// For an added child the index is its place once it is in; for a removed one, the place it had
// just before it went.
void EmitChildrenChanged(AtkObject* parent, bool added, int32 index, AtkObject* child)
{
    g_signal_emit_by_name(parent, added ? "children-changed::add" : "children-changed::remove",
                          index, child);
}

// The first selected child (a tab list's tab), or -1.
int32 SelectedChild(const AccessibleEntry* entry)
{
    for (size_t i = 0; i < entry->children.size(); ++i) {
        if ((entry->children[i]->node.states & B_ACCESSIBLE_SELECTED) != 0)
            return int32(i);
    }
    return -1;
}

bool ContainsRow(const std::vector<int32>& rows, int32 row)
{
    return std::find(rows.begin(), rows.end(), row) != rows.end();
}

// Characters the two texts share at their start and at their end, never overlapping.
void CommonEnds(const std::string& before, const std::string& after, int* prefix, int* suffix)
{
    // Counted in characters, not bytes. The suffix may use only what the prefix left over: from
    // "aa" to "aaa" the prefix is 2 and the suffix 0, so one character was inserted at 2. Counting
    // the shared "aa" again from the end would give a removed length of -2.
    int beforeLength = utf8_length(before);
    int afterLength = utf8_length(after);
    int same = 0;
    while (same < beforeLength && same < afterLength &&
           utf8_slice(before, same, same + 1) == utf8_slice(after, same, same + 1))
        ++same;
    int tail = 0;
    while (tail < beforeLength - same && tail < afterLength - same &&
           utf8_slice(before, beforeLength - tail - 1, beforeLength - tail) ==
               utf8_slice(after, afterLength - tail - 1, afterLength - tail))
        ++tail;
    *prefix = same;
    *suffix = tail;
}

// Depth first, an entry before its children, so the outermost focused entry of a branch wins. Made
// rows are not searched.
AccessibleEntry* FindFocused(AccessibleEntry* entry)
{
    if ((entry->node.states & B_ACCESSIBLE_FOCUSED) != 0)
        return entry;
    for (AccessibleEntry* child : entry->children) {
        if (AccessibleEntry* found = FindFocused(child))
            return found;
    }
    return nullptr;
}

} // namespace

AccessibleModel::AccessibleModel(AccessibilityHost* host, AtkObject* application)
    : fHost(host), fApplication(application)
{
}

AccessibleModel::~AccessibleModel()
{
    Clear();
}

void AccessibleModel::Apply(const AccessibleWindow& given)
{
    // Made valid before anything is compared: entries store valid text, so a raw name with a bad
    // byte would differ from its stored form each time and be told as a change again and again.
    AccessibleWindow window = given;
    window.root = Valid(given.root);
    auto found = fWindows.find(window.window);
    // An object's interfaces are fixed by its role, so a root whose role changed cannot be updated
    // in place: the window is closed and built anew, and moves to the end of the window order.
    if (found != fWindows.end() && found->second.root->node.role != window.root.role)
        Close(window.window);
    // Close erases the map's element, which leaves the earlier iterator invalid; hence the second
    // lookup.
    found = fWindows.find(window.window);
    if (found == fWindows.end()) {
        WindowState& state = fWindows[window.window];
        state.screenLeft = window.screenLeft;
        state.screenTop = window.screenTop;
        state.scale = window.scale;
        state.root = Create(window.root, window.window, nullptr);
        fWindowOrder.push_back(window.window);
        AtkObject* object = state.root->object;
        // The window is in both containers by now, so a listener that fetches it on this signal
        // finds it at the index told: the third window is told with index 2.
        EmitChildrenChanged(fApplication, true, int32(fWindowOrder.size()) - 1, object);
        if (Implements(object, ATK_TYPE_WINDOW)) {
            g_signal_emit_by_name(object, "create");
            if ((window.root.states & B_ACCESSIBLE_ACTIVE) != 0)
                g_signal_emit_by_name(object, "activate");
        }
        // What has the keyboard in a window just come is told as if it had just got it.
        if (AccessibleEntry* focused = FindFocused(state.root)) {
            atk_object_notify_state_change(focused->object, ATK_STATE_FOCUSED, TRUE);
            atk_focus_tracker_notify(focused->object);
        }
        return;
    }
    WindowState& state = found->second;
    // Position and scale are taken over without a signal; GetExtents uses them the next time it is
    // asked.
    state.screenLeft = window.screenLeft;
    state.screenTop = window.screenTop;
    state.scale = window.scale;
    std::map<Key, AccessibleEntry*> old;
    Index(state.root, old);
    old.erase(Key{window.window, state.root->node.view, state.root->node.part});
    Update(state.root, window.root, old);
}

// An unknown window is ignored, so closing twice does no harm. The index is worked out before the
// window leaves the order, and the signals go out while the root object and its entry still exist;
// Destroy comes last.
void AccessibleModel::Close(int32 window)
{
    auto found = fWindows.find(window);
    if (found == fWindows.end())
        return;
    AccessibleEntry* root = found->second.root;
    auto place = std::find(fWindowOrder.begin(), fWindowOrder.end(), window);
    int32 index = int32(place - fWindowOrder.begin());
    fWindowOrder.erase(place);
    if (Implements(root->object, ATK_TYPE_WINDOW))
        g_signal_emit_by_name(root->object, "destroy");
    EmitChildrenChanged(fApplication, false, index, root->object);
    fWindows.erase(found);
    Destroy(root);
}

// Goes from the last window to the first, so no remaining window's index shifts. Each Close takes
// one window off fWindowOrder, which is what ends the loop.
void AccessibleModel::Clear()
{
    while (!fWindowOrder.empty())
        Close(fWindowOrder.back());
}

// Gives out the model's own pointer without a new reference, unlike RefChild; a caller that keeps
// it must take one.
AtkObject* AccessibleModel::WindowAt(int32 index) const
{
    if (index < 0 || index >= int32(fWindowOrder.size()))
        return nullptr;
    return fWindows.at(fWindowOrder[size_t(index)]).root->object;
}

int32 AccessibleModel::IndexOfWindow(const AccessibleEntry* entry) const
{
    auto place = std::find(fWindowOrder.begin(), fWindowOrder.end(), entry->window);
    return place == fWindowOrder.end() ? -1 : int32(place - fWindowOrder.begin());
}

// A rowCount of 0 or more marks a list whose children are its rows, 0 being an empty list; a
// negative one means that the real children count.
int32 AccessibleModel::CountChildren(const AccessibleEntry* entry) const
{
    if (entry->node.rowCount >= 0)
        return entry->node.rowCount;
    return int32(entry->children.size());
}

// For a list, a row already made is handed out again, so the same row keeps the same object until
// DropRows. The model keeps one reference and the caller gets another, to be released with
// g_object_unref.
AtkObject* AccessibleModel::RefChild(AccessibleEntry* entry, int32 index)
{
    if (entry->node.rowCount < 0) {
        if (index < 0 || index >= int32(entry->children.size()))
            return nullptr;
        return ATK_OBJECT(g_object_ref(entry->children[size_t(index)]->object));
    }
    if (index < 0 || index >= entry->node.rowCount)
        return nullptr;
    auto made = entry->rows.find(index);
    if (made != entry->rows.end())
        return ATK_OBJECT(g_object_ref(made->second->object));
    AccessibleNode row;
    if (!fHost->DescribeRow(entry->window, entry->node.view, index, &row))
        return nullptr;
    row = Valid(row);
    // A row shares its list's view and has its row number as part; Request sends both on, which is
    // how the host can tell the rows of a list apart.
    row.view = entry->node.view;
    row.part = index;
    row.children.clear();
    // A row is on the screen where it lies within its list's frame.
    const AccessibleFrame& list = entry->node.frame;
    // Both edges count: in a list from 100 to 300, a row from 290 to 310 is shown and one starting
    // at 301 is not. The host's own showing and visible bits are replaced by this result, and no
    // row is shown while its list is not.
    bool shown = (entry->node.states & B_ACCESSIBLE_SHOWING) != 0 && row.frame.bottom >= list.top &&
                 row.frame.top <= list.bottom;
    row.states &= ~uint32(B_ACCESSIBLE_SHOWING | B_ACCESSIBLE_VISIBLE);
    if (shown)
        row.states |= B_ACCESSIBLE_SHOWING | B_ACCESSIBLE_VISIBLE;
    // Must come before the new row is stored, or that row would be dropped with the others.
    // Objects a client still holds live on, but without an entry.
    if (entry->rows.size() >= kMostRowsKept)
        DropRows(entry);
    AccessibleEntry* rowEntry = Create(row, entry->window, entry);
    rowEntry->indexInParent = index;
    entry->rows[index] = rowEntry;
    return ATK_OBJECT(g_object_ref(rowEntry->object));
}

// Leaves the four results untouched when the window is unknown, so callers must set them
// beforehand. Offsets are added before scaling: left 10 in a window at 100 with scale 1.5 gives
// 165 on the screen. Right and bottom belong to the frame, hence the + 1: 10 to 19 is 10 wide, or
// 15 pixels at 1.5. For a window itself, parent coordinates equal window coordinates.
void AccessibleModel::GetExtents(const AccessibleEntry* entry, AtkCoordType type, int* x, int* y,
                                 int* width, int* height) const
{
    const WindowState* state = StateOf(entry->window);
    if (state == nullptr)
        return;
    const AccessibleFrame& frame = entry->node.frame;
    float scale = state->scale;
    float left = frame.left;
    float top = frame.top;
    if (type == ATK_XY_SCREEN) {
        left += state->screenLeft;
        top += state->screenTop;
    } else if (type == ATK_XY_PARENT && entry->parent != nullptr) {
        left -= entry->parent->node.frame.left;
        top -= entry->parent->node.frame.top;
    }
    *x = int(std::lround(left * scale));
    *y = int(std::lround(top * scale));
    *width = int(std::lround((frame.right - frame.left + 1) * scale));
    *height = int(std::lround((frame.bottom - frame.top + 1) * scale));
}

// The entry is described by value, with no pointer into the model, and the host's answer is passed
// on as it is.
bool AccessibleModel::Request(const AccessibleEntry* entry, AccessibleRequest::Kind kind,
                              int32 index, int32 start, int32 end, std::string text)
{
    AccessibleRequest request;
    request.kind = kind;
    request.window = entry->window;
    request.view = entry->node.view;
    request.part = entry->node.part;
    request.index = index;
    request.start = start;
    request.end = end;
    request.text = std::move(text);
    return fHost->Request(request);
}

AtkObject* AccessibleModel::RefSelected(AccessibleEntry* entry, int32 index)
{
    if (index < 0)
        return nullptr;
    // In a list, `index` counts within selectedRows, not within the rows: with rows 4 and 9
    // selected, index 1 gives row 9, which RefChild makes if need be.
    if (entry->node.rowCount >= 0) {
        if (index >= int32(entry->node.selectedRows.size()))
            return nullptr;
        return RefChild(entry, entry->node.selectedRows[size_t(index)]);
    }
    for (AccessibleEntry* child : entry->children) {
        // The count goes down at selected children alone, as && stops before index-- for the rest.
        // With children 0 and 2 selected and index 1, child 0 lowers it to 0 and child 2 is
        // returned.
        if ((child->node.states & B_ACCESSIBLE_SELECTED) != 0 && index-- == 0)
            return ATK_OBJECT(g_object_ref(child->object));
    }
    return nullptr;
}

int32 AccessibleModel::CountSelected(const AccessibleEntry* entry) const
{
    if (entry->node.rowCount >= 0)
        return int32(entry->node.selectedRows.size());
    return int32(std::count_if(entry->children.begin(), entry->children.end(), [](auto* child) {
        return (child->node.states & B_ACCESSIBLE_SELECTED) != 0;
    }));
}

// A list answers from selectedRows, so asking about a row does not make it.
bool AccessibleModel::IsChildSelected(const AccessibleEntry* entry, int32 index) const
{
    if (entry->node.rowCount >= 0)
        return ContainsRow(entry->node.selectedRows, index);
    if (index < 0 || index >= int32(entry->children.size()))
        return false;
    return (entry->children[size_t(index)]->node.states & B_ACCESSIBLE_SELECTED) != 0;
}

// Builds the object first and then its subtree, since each child needs its parent's object. Sends
// no children-changed itself: the caller tells of the topmost new entry once it is in its place.
// The caller also sets that entry's indexInParent, which a window leaves at 0.
AccessibleEntry* AccessibleModel::Create(const AccessibleNode& node, int32 window,
                                         AccessibleEntry* parent)
{
    auto* entry = new AccessibleEntry;
    entry->model = this;
    entry->parent = parent;
    entry->window = window;
    entry->node = node;
    // Children become entries of their own; keeping their nodes here as well would leave a second
    // copy that no update reaches.
    entry->node.children.clear();
    entry->object = new_accessible_object(entry, atk_interfaces_for(node.role));
    AtkObject* object = entry->object;
    atk_object_set_role(object, atk_role_for(node.role));
    atk_object_set_name(object, node.name.c_str());
    atk_object_set_description(object, node.description.c_str());
    atk_object_set_accessible_id(object, node.id.c_str());
    atk_object_set_parent(object, parent != nullptr ? parent->object : fApplication);
    for (const AccessibleNode& child : node.children) {
        AccessibleEntry* childEntry = Create(child, window, entry);
        childEntry->indexInParent = int32(entry->children.size());
        entry->children.push_back(childEntry);
    }
    return entry;
}

void AccessibleModel::Update(AccessibleEntry* entry, const AccessibleNode& node,
                             std::map<Key, AccessibleEntry*>& old)
{
    // Taken before anything changes, to be compared at the end with the tab selected then.
    int32 selectedTab = SelectedChild(entry);
    UpdateFields(entry, node);
    // Runs after UpdateFields, because rows made in UpdateRows take their showing state from the
    // list's new frame and states. The old count is tested too, so that an entry that stops being
    // a list drops its rows.
    if (node.rowCount >= 0 || entry->node.rowCount >= 0)
        UpdateRows(entry, node);

    // Children that stay are brought up to date in place; the others go and come.
    std::vector<AccessibleEntry*> kept(node.children.size(), nullptr);
    for (size_t i = 0; i < node.children.size(); ++i) {
        const AccessibleNode& child = node.children[i];
        auto found = old.find(Key{entry->window, child.view, child.part});
        if (found == old.end() || found->second->parent != entry ||
            found->second->node.role != child.role)
            continue;
        kept[i] = found->second;
        old.erase(found);
    }
    std::vector<AccessibleEntry*> gone;
    for (AccessibleEntry* child : entry->children) {
        if (std::find(kept.begin(), kept.end(), child) == kept.end())
            gone.push_back(child);
    }
    // Removed from the back, so each index told is right at that moment: when B and D leave A, B,
    // C, D, first D is told at 3, then B at 1.
    for (auto it = gone.rbegin(); it != gone.rend(); ++it) {
        AccessibleEntry* child = *it;
        auto place = std::find(entry->children.begin(), entry->children.end(), child);
        int32 index = int32(place - entry->children.begin());
        entry->children.erase(place);
        EmitChildrenChanged(entry->object, false, index, child->object);
        Destroy(child);
    }
    std::vector<AccessibleEntry*> children;
    std::vector<size_t> added;
    for (size_t i = 0; i < node.children.size(); ++i) {
        if (kept[i] != nullptr) {
            Update(kept[i], node.children[i], old);
            children.push_back(kept[i]);
        } else {
            children.push_back(Create(node.children[i], entry->window, entry));
            added.push_back(i);
        }
    }
    // Indexes are renumbered and the new list stored before any addition is told, so a listener
    // finds each new child at the index it hears. Additions go out in rising order.
    for (size_t i = 0; i < children.size(); ++i)
        children[i]->indexInParent = int32(i);
    entry->children = std::move(children);
    for (size_t index : added)
        EmitChildrenChanged(entry->object, true, int32(index), entry->children[index]->object);
    // Compares places, not tabs: when tab 2 is selected and tab 0 goes, the selection moves to 1
    // and is told as well.
    if (node.role == AccessibleRole::PageTabList && SelectedChild(entry) != selectedTab)
        g_signal_emit_by_name(entry->object, "selection-changed");
}

// Each field is compared before it is stored, so an unchanged tree sends nothing. Frames and
// actions are taken over silently. The row fields are left alone: UpdateRows still needs their old
// values.
void AccessibleModel::UpdateFields(AccessibleEntry* entry, const AccessibleNode& node)
{
    AtkObject* object = entry->object;
    AccessibleNode& current = entry->node;
    if (current.name != node.name) {
        current.name = node.name;
        atk_object_set_name(object, node.name.c_str());
    }
    if (current.description != node.description) {
        current.description = node.description;
        atk_object_set_description(object, node.description.c_str());
    }
    if (current.id != node.id) {
        current.id = node.id;
        atk_object_set_accessible_id(object, node.id.c_str());
    }
    current.frame = node.frame;
    current.actions = node.actions;

    if (Implements(object, ATK_TYPE_TEXT) && current.text != node.text) {
        int prefix, suffix;
        CommonEnds(current.text, node.text, &prefix, &suffix);
        // An edit is told as one removal and one insertion around the shared ends, in characters:
        // "hello" to "help" shares "hel", so "lo" is removed at 3 and then "p" inserted at 3. The
        // removed part has to be cut out before current.text is overwritten.
        int removed = utf8_length(current.text) - prefix - suffix;
        int inserted = utf8_length(node.text) - prefix - suffix;
        if (removed > 0) {
            std::string gone = utf8_slice(current.text, prefix, prefix + removed);
            g_signal_emit_by_name(object, "text-remove", prefix, removed, gone.c_str());
        }
        current.text = node.text;
        if (inserted > 0) {
            std::string come = utf8_slice(node.text, prefix, prefix + inserted);
            g_signal_emit_by_name(object, "text-insert", prefix, inserted, come.c_str());
        }
    }
    current.text = node.text; // for objects without AtkText too
    current.hasText = node.hasText;
    // Comes after the text, since the new caret is a position in the new text. A negative caret is
    // stored but not told.
    if (current.caret != node.caret) {
        current.caret = node.caret;
        if (Implements(object, ATK_TYPE_TEXT) && node.caret >= 0)
            g_signal_emit_by_name(object, "text-caret-moved", node.caret);
    }
    current.hasValue = node.hasValue;
    if (!(current.value == node.value)) {
        current.value = node.value;
        g_object_notify(G_OBJECT(object), "accessible-value");
    }

    // The exclusive or leaves the bits that differ: 0110 to 0011 gives 0101, one state gained and
    // one lost. The new states are stored before the signals, so a listener that asks back gets
    // the new ones.
    uint32 changed = current.states ^ node.states;
    current.states = node.states;
    if (changed != 0) {
        size_t count = 0;
        const AtkStateBit* bits = atk_state_bits(&count);
        for (size_t i = 0; i < count; ++i) {
            if ((changed & bits[i].bit) != 0)
                atk_object_notify_state_change(object, bits[i].state,
                                               (node.states & bits[i].bit) != 0);
        }
        if ((changed & B_ACCESSIBLE_FOCUSED) != 0 && (node.states & B_ACCESSIBLE_FOCUSED) != 0)
            atk_focus_tracker_notify(object);
        // Activation belongs to windows, which are the entries without a parent; on other entries
        // the bit causes no window signal.
        if (entry->parent == nullptr && (changed & B_ACCESSIBLE_ACTIVE) != 0 &&
            Implements(object, ATK_TYPE_WINDOW))
            g_signal_emit_by_name(object, (node.states & B_ACCESSIBLE_ACTIVE) != 0 ? "activate"
                                                                                   : "deactivate");
    }
}

void AccessibleModel::UpdateRows(AccessibleEntry* entry, const AccessibleNode& node)
{
    AccessibleNode& current = entry->node;
    AtkObject* object = entry->object;
    int32 oldCount = current.rowCount;
    bool selectionChanged = current.selectedRows != node.selectedRows;
    // A stamp that differs with the same count also means new content, such as a list sorted anew.
    bool contentChanged = current.rowStamp != node.rowStamp || current.rowCount != node.rowCount;
    current.rowCount = node.rowCount;
    current.selectedRows = node.selectedRows;
    current.rowStamp = node.rowStamp;
    if (contentChanged) {
        // Rows made before may stand for other items now: they go, and are made again
        // when asked for.
        DropRows(entry);
        // Growth is taken as rows added at the end: from 10 to 13, rows 10, 11 and 12 are told. An
        // entry that was no list has the count -1, hence the std::max. When rows go, only the
        // general signal below is sent.
        if (node.rowCount > oldCount && node.rowCount - oldCount <= kMostRowsTold) {
            for (int32 index = std::max(oldCount, 0); index < node.rowCount; ++index) {
                if (AtkObject* row = RefChild(entry, index)) {
                    EmitChildrenChanged(object, true, index, row);
                    g_object_unref(row);
                }
            }
        }
        g_signal_emit_by_name(object, "visible-data-changed");
    } else if (selectionChanged) {
        // With the content unchanged the made rows stay valid, so just their selected bit is
        // brought in line. Rows not made yet get theirs from the host when they are described.
        for (auto& [index, row] : entry->rows) {
            bool selected = ContainsRow(node.selectedRows, index);
            if (selected == ((row->node.states & B_ACCESSIBLE_SELECTED) != 0))
                continue;
            row->node.states ^= B_ACCESSIBLE_SELECTED;
            atk_object_notify_state_change(row->object, ATK_STATE_SELECTED, selected);
        }
    }
    if (!selectionChanged)
        return;
    g_signal_emit_by_name(object, "selection-changed");
    // A list that manages its rows tells which row the keyboard is on now.
    if ((node.states & B_ACCESSIBLE_FOCUSED) != 0 && !node.selectedRows.empty()) {
        // RefChild may have to make this row and can return null if the host does not describe it;
        // then no active descendant is told.
        if (AtkObject* row = RefChild(entry, node.selectedRows.back())) {
            g_signal_emit_by_name(object, "active-descendant-changed", row);
            g_object_unref(row);
        }
    }
}

// Frees the subtree below the entry but does not take the entry out of its parent's list or the
// window map: callers do that first, or a freed pointer would stay there.
void AccessibleModel::Destroy(AccessibleEntry* entry)
{
    for (AccessibleEntry* child : entry->children)
        Destroy(child);
    entry->children.clear();
    DropRows(entry);
    // Others may hold references that outlast the model's, so the object is cut off from its entry
    // before the entry is deleted.
    forget_accessible_object(entry->object);
    g_object_unref(entry->object);
    delete entry;
}

void AccessibleModel::DropRows(AccessibleEntry* entry)
{
    std::map<int32, AccessibleEntry*> rows;
    // The entry's map is emptied first, so nothing reached during the destruction finds a row half
    // gone. No removal is told for rows; UpdateRows sends its own signal.
    rows.swap(entry->rows);
    for (auto& [index, row] : rows)
        Destroy(row);
}

// Rows are left out: they are looked up by number in their list's own map.
void AccessibleModel::Index(AccessibleEntry* entry, std::map<Key, AccessibleEntry*>& into)
{
    into[Key{entry->window, entry->node.view, entry->node.part}] = entry;
    for (AccessibleEntry* child : entry->children)
        Index(child, into);
}

// The pointer holds until the window is closed; map elements do not move when other windows come
// or go.
const AccessibleModel::WindowState* AccessibleModel::StateOf(int32 window) const
{
    auto found = fWindows.find(window);
    return found == fWindows.end() ? nullptr : &found->second;
}
