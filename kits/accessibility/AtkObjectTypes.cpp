/*
 * Answers ATK's calls about the program's windows and what they hold by passing them to the entry
 * or model behind each GObject. Reads come from the entry's node or from the model; focus, edits,
 * actions and selection go out through the model's Request and leave the node untouched here. An
 * object can outlive its entry, so functions that read the entry also have an answer for a null
 * one. The Init functions fill ATK's function tables, and AccessibleType picks which tables a
 * variant gets. A second type, for the application, lists the windows as children of the root.
 */
#include "kits/accessibility/AtkObjectTypes.h"

#include <cstring>
#include <map>
#include <string>

#include "kits/accessibility/AtkRoles.h"
#include "kits/accessibility/TextBoundaries.h"

namespace
{

// The parent instance has to stay the first member, because GObject and the casts here use one
// pointer for both. The entry is borrowed. GObject zeroes new instances, so it is null until
// new_accessible_object sets it, and null again after forget_accessible_object.
struct TvkAccessible {
    AtkObject parent;
    AccessibleEntry* entry;
};

struct TvkAccessibleClass {
    AtkObjectClass parent;
};

// This holds a model where TvkAccessible holds an entry, so EntryOf must not be called on an
// application object: it would read the model's pointer as an entry.
struct TvkApplication {
    AtkObject parent;
    AccessibleModel* model;
};

struct TvkApplicationClass {
    AtkObjectClass parent;
};

// AtkObject's own class, stored when the base type's class is set up, so that RefStateSet can call
// the function it overrides.
AtkObjectClass* sAccessibleParentClass = nullptr;

// The cast is unchecked, so the object must be of a TvkAccessible type. A null result means that
// the entry is gone, and callers test for it before they read anything.
AccessibleEntry* EntryOf(gpointer object)
{
    return reinterpret_cast<TvkAccessible*>(object)->entry;
}

// --- AtkObject ------------------------------------------------------------------------

gint GetNChildren(AtkObject* object)
{
    AccessibleEntry* entry = EntryOf(object);
    return entry != nullptr ? entry->model->CountChildren(entry) : 0;
}

// No reference is added here: the one that ATK's caller will later drop has to come with the
// model's answer.
AtkObject* RefChild(AtkObject* object, gint index)
{
    AccessibleEntry* entry = EntryOf(object);
    return entry != nullptr ? entry->model->RefChild(entry, index) : nullptr;
}

gint GetIndexInParent(AtkObject* object)
{
    AccessibleEntry* entry = EntryOf(object);
    if (entry == nullptr)
        return -1;
    // A window has no parent entry, so its place is asked of the model, which counts it among the
    // application's windows. Only entries below a window use the stored index.
    if (entry->parent == nullptr)
        return entry->model->IndexOfWindow(entry);
    return entry->indexInParent;
}

AtkStateSet* RefStateSet(AtkObject* object)
{
    // AtkObject's function makes the set, and the caller owns it. The states are then added on
    // top: those of the node while there is an entry, or only defunct once it has gone.
    AtkStateSet* set = sAccessibleParentClass->ref_state_set(object);
    AccessibleEntry* entry = EntryOf(object);
    if (entry == nullptr)
        atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
    else
        add_atk_states(entry->node.states, set);
    return set;
}

AtkAttributeSet* GetAttributes(AtkObject* /*object*/)
{
    // The list, the attribute and both strings must each be allocated with GLib, because the
    // caller frees them all with atk_attribute_set_free.
    auto* attribute = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
    attribute->name = g_strdup("toolkit");
    attribute->value = g_strdup("tarvik");
    return g_slist_append(nullptr, attribute);
}

// This runs for the base type only. The variants register no class function and inherit these
// entries; if they ran it too, the stored parent class would become TvkAccessible itself and
// RefStateSet would call itself without end.
void AccessibleClassInit(gpointer klass, gpointer /*data*/)
{
    auto* objectClass = ATK_OBJECT_CLASS(klass);
    sAccessibleParentClass = ATK_OBJECT_CLASS(g_type_class_peek_parent(klass));
    objectClass->get_n_children = GetNChildren;
    objectClass->ref_child = RefChild;
    objectClass->get_index_in_parent = GetIndexInParent;
    objectClass->ref_state_set = RefStateSet;
    objectClass->get_attributes = GetAttributes;
}

GType AccessibleBaseType()
{
    static GType type = g_type_register_static_simple(
        ATK_TYPE_OBJECT, "TvkAccessible", sizeof(TvkAccessibleClass), AccessibleClassInit,
        sizeof(TvkAccessible), nullptr, GTypeFlags(0));
    return type;
}

// --- AtkComponent ---------------------------------------------------------------------

void GetExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                AtkCoordType type)
{
    *x = *y = *width = *height = 0;
    // The zeroes set above remain when the entry is gone, so callers such as Contains never read
    // unset numbers.
    if (AccessibleEntry* entry = EntryOf(component))
        entry->model->GetExtents(entry, type, x, y, width, height);
}

gboolean GrabFocus(AtkComponent* component)
{
    AccessibleEntry* entry = EntryOf(component);
    return entry != nullptr && entry->model->Request(entry, AccessibleRequest::Kind::Focus);
}

// An entry without a parent is a window. A forgotten object fails the first test and reads as a
// widget.
AtkLayer GetLayer(AtkComponent* component)
{
    AccessibleEntry* entry = EntryOf(component);
    return entry != nullptr && entry->parent == nullptr ? ATK_LAYER_WINDOW : ATK_LAYER_WIDGET;
}

gboolean Contains(AtkComponent* component, gint x, gint y, AtkCoordType type)
{
    gint left, top, width, height;
    GetExtents(component, &left, &top, &width, &height, type);
    // The right and bottom edges lie outside: with left 10 and width 5, x from 10 to 14 is inside
    // and 15 is not. A box of zero size therefore contains no point, which also covers objects
    // without an entry.
    return x >= left && y >= top && x < left + width && y < top + height;
}

// The deepest child holding the point, walking only what the tree holds (not rows).
AtkObject* RefAccessibleAtPoint(AtkComponent* component, gint x, gint y, AtkCoordType type)
{
    AccessibleEntry* entry = EntryOf(component);
    if (entry == nullptr)
        return nullptr;
    // The first child that holds the point wins, and its later siblings are not tried, so the
    // order of children decides where boxes overlap. The cast to AtkComponent holds for every
    // child, as AccessibleType gives that interface to each variant.
    for (AccessibleEntry* child : entry->children) {
        if (Contains(ATK_COMPONENT(child->object), x, y, type)) {
            AtkObject* deeper = RefAccessibleAtPoint(ATK_COMPONENT(child->object), x, y, type);
            // A deeper result already carries the caller's reference from the inner call. Only
            // when the child itself is the answer is a reference taken here.
            return deeper != nullptr ? deeper : ATK_OBJECT(g_object_ref(child->object));
        }
    }
    // Null tells that no child holds the point; the inner call's caller then answers with the
    // child it asked.
    return nullptr;
}

void ComponentInit(gpointer iface, gpointer /*data*/)
{
    auto* component = static_cast<AtkComponentIface*>(iface);
    component->get_extents = GetExtents;
    component->grab_focus = GrabFocus;
    component->get_layer = GetLayer;
    component->contains = Contains;
    component->ref_accessible_at_point = RefAccessibleAtPoint;
}

// --- AtkAction ------------------------------------------------------------------------

gboolean DoAction(AtkAction* action, gint index)
{
    AccessibleEntry* entry = EntryOf(action);
    // The index comes from outside the process's own views and is checked against the node's
    // present actions before it is passed on.
    if (entry == nullptr || index < 0 || index >= gint(entry->node.actions.size()))
        return FALSE;
    return entry->model->Request(entry, AccessibleRequest::Kind::Action, index);
}

gint GetNActions(AtkAction* action)
{
    AccessibleEntry* entry = EntryOf(action);
    return entry != nullptr ? gint(entry->node.actions.size()) : 0;
}

const gchar* GetActionName(AtkAction* action, gint index)
{
    AccessibleEntry* entry = EntryOf(action);
    if (entry == nullptr || index < 0 || index >= gint(entry->node.actions.size()))
        return nullptr;
    // The string still belongs to the node, so the pointer is good only as long as the entry and
    // its actions stay as they are. The caller must not free it.
    return entry->node.actions[size_t(index)].c_str();
}

void ActionInit(gpointer iface, gpointer /*data*/)
{
    auto* action = static_cast<AtkActionIface*>(iface);
    action->do_action = DoAction;
    action->get_n_actions = GetNActions;
    action->get_name = GetActionName;
    // One function serves both names, so the localized name is the same string as the plain one.
    action->get_localized_name = GetActionName;
}

// --- AtkText --------------------------------------------------------------------------

const std::string& TextOf(AccessibleEntry* entry)
{
    // A static empty string lets the function return a reference even when there is no entry, so
    // the text functions need no null test of their own.
    static const std::string kNone;
    return entry != nullptr ? entry->node.text : kNone;
}

gchar* GetText(AtkText* text, gint start, gint end)
{
    // Offsets count characters, not bytes, and a negative end means the end of the text. The slice
    // is a temporary, so the caller gets a copy to free with g_free.
    return g_strdup(utf8_slice(TextOf(EntryOf(text)), start, end).c_str());
}

gint GetCharacterCount(AtkText* text)
{
    return utf8_length(TextOf(EntryOf(text)));
}

gint GetCaretOffset(AtkText* text)
{
    AccessibleEntry* entry = EntryOf(text);
    // A node with a negative caret is told as 0, the same answer as for a missing entry.
    return entry != nullptr && entry->node.caret >= 0 ? entry->node.caret : 0;
}

// Request takes an index first, for actions and rows, then two text offsets and a string. A caret
// move has no index, so 0 fills that place and the offset follows it.
gboolean SetCaretOffset(AtkText* text, gint offset)
{
    AccessibleEntry* entry = EntryOf(text);
    return entry != nullptr &&
           entry->model->Request(entry, AccessibleRequest::Kind::SetCaret, 0, offset);
}

gunichar GetCharacterAtOffset(AtkText* text, gint offset)
{
    std::string character = utf8_slice(TextOf(EntryOf(text)), offset, offset + 1);
    // An offset at or past the end gives an empty slice, which is told as 0. Otherwise the bytes
    // of the one character are decoded into its code point.
    return character.empty()
               ? 0
               : g_utf8_get_char_validated(character.c_str(), gssize(character.size()));
}

// Shared by the functions that return text around an offset. The range and the string come from
// the same content, so the offsets told always fit the text returned. Both out pointers are
// written without a test and must not be null.
gchar* PieceAt(AtkText* text, gint offset, TextPiece piece, gint* start, gint* end)
{
    const std::string& content = TextOf(EntryOf(text));
    TextRange range = text_piece_at(content, offset, piece);
    *start = range.start;
    *end = range.end;
    return g_strdup(utf8_slice(content, range.start, range.end).c_str());
}

TextPiece PieceForGranularity(AtkTextGranularity granularity)
{
    switch (granularity) {
    case ATK_TEXT_GRANULARITY_CHAR:
        return TextPiece::Character;
    case ATK_TEXT_GRANULARITY_WORD:
        return TextPiece::Word;
    // Sentences and paragraphs have no piece of their own and are answered with the line.
    default:
        return TextPiece::Line;
    }
}

TextPiece PieceForBoundary(AtkTextBoundary boundary)
{
    switch (boundary) {
    case ATK_TEXT_BOUNDARY_CHAR:
        return TextPiece::Character;
    // Word start and word end get the same piece, which runs from the start of a word through the
    // spaces after it. Sentence boundaries fall to the line below.
    case ATK_TEXT_BOUNDARY_WORD_START:
    case ATK_TEXT_BOUNDARY_WORD_END:
        return TextPiece::Word;
    default:
        return TextPiece::Line;
    }
}

gchar* GetStringAtOffset(AtkText* text, gint offset, AtkTextGranularity granularity, gint* start,
                         gint* end)
{
    return PieceAt(text, offset, PieceForGranularity(granularity), start, end);
}

gchar* GetTextAtOffset(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start, gint* end)
{
    return PieceAt(text, offset, PieceForBoundary(boundary), start, end);
}

gchar* GetTextBeforeOffset(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start,
                           gint* end)
{
    // Finds the piece at the offset first, then takes the one that ends where it starts. In "one
    // two" with offset 5 and words, the piece here is 4 to 7, so the character at 3 is looked up
    // and gives 0 to 4, "one ".
    TextRange here = text_piece_at(TextOf(EntryOf(text)), offset, PieceForBoundary(boundary));
    // Nothing comes before the first piece. Without this return the lookup would be at -1, which
    // text_piece_at clamps to 0, and the first piece would be told as its own predecessor.
    if (here.start == 0) {
        *start = *end = 0;
        return g_strdup("");
    }
    return PieceAt(text, here.start - 1, PieceForBoundary(boundary), start, end);
}

gchar* GetTextAfterOffset(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start,
                          gint* end)
{
    const std::string& content = TextOf(EntryOf(text));
    TextRange here = text_piece_at(content, offset, PieceForBoundary(boundary));
    // The last piece has no successor, so an empty range at the end of the text is told. Going on
    // would clamp the offset back and return the last piece again.
    if (here.end >= utf8_length(content)) {
        *start = *end = utf8_length(content);
        return g_strdup("");
    }
    // A piece's end is the start of the next: in "one two" the word at 1 is 0 to 4, and looking up
    // 4 gives "two".
    return PieceAt(text, here.end, PieceForBoundary(boundary), start, end);
}

// Characters are not laid out apart in the tree: each is told as the whole text's box.
void GetCharacterExtents(AtkText* text, gint /*offset*/, gint* x, gint* y, gint* width,
                         gint* height, AtkCoordType type)
{
    GetExtents(ATK_COMPONENT(text), x, y, width, height, type);
}

gint GetNSelections(AtkText* /*text*/)
{
    // Selected text is not told, so no text selection functions are set in TextInit beyond this
    // count.
    return 0;
}

// The whole text is told as one run, and a null set means that it has no attributes, so a reader
// stepping from run to run is done after one step.
AtkAttributeSet* GetRunAttributes(AtkText* text, gint /*offset*/, gint* start, gint* end)
{
    *start = 0;
    *end = GetCharacterCount(text);
    return nullptr;
}

void TextInit(gpointer iface, gpointer /*data*/)
{
    auto* text = static_cast<AtkTextIface*>(iface);
    text->get_text = GetText;
    text->get_character_count = GetCharacterCount;
    text->get_caret_offset = GetCaretOffset;
    text->set_caret_offset = SetCaretOffset;
    text->get_character_at_offset = GetCharacterAtOffset;
    text->get_string_at_offset = GetStringAtOffset;
    text->get_text_at_offset = GetTextAtOffset;
    text->get_text_before_offset = GetTextBeforeOffset;
    text->get_text_after_offset = GetTextAfterOffset;
    text->get_character_extents = GetCharacterExtents;
    text->get_n_selections = GetNSelections;
    text->get_run_attributes = GetRunAttributes;
}

// --- AtkEditableText ------------------------------------------------------------------

void SetTextContents(AtkEditableText* text, const gchar* contents)
{
    // Null contents are passed on as the empty string, since a std::string must not be built from
    // a null pointer.
    if (AccessibleEntry* entry = EntryOf(text))
        entry->model->Request(entry, AccessibleRequest::Kind::SetText, 0, 0, 0,
                              contents != nullptr ? contents : "");
}

void InsertText(AtkEditableText* text, const gchar* string, gint length, gint* position)
{
    AccessibleEntry* entry = EntryOf(text);
    if (entry == nullptr || string == nullptr || position == nullptr)
        return;
    // A negative length means that the string runs to its terminator. Otherwise the length counts
    // bytes, and strnlen stops at an earlier terminator so that nothing behind it is read.
    std::string inserted =
        length < 0 ? std::string(string) : std::string(string, strnlen(string, size_t(length)));
    // A byte length can cut a character in two: length 1 of "é", which takes two bytes, leaves
    // half of it. Such input is dropped and the position stays.
    if (!g_utf8_validate(inserted.c_str(), gssize(inserted.size()), nullptr))
        return;
    // The position moves only when the request is accepted, and by characters: "é" moves it by 1,
    // not 2. The caller can then insert again right after this text.
    if (entry->model->Request(entry, AccessibleRequest::Kind::InsertText, 0, *position, 0,
                              inserted))
        *position += utf8_length(inserted);
}

void DeleteText(AtkEditableText* text, gint start, gint end)
{
    if (AccessibleEntry* entry = EntryOf(text))
        entry->model->Request(entry, AccessibleRequest::Kind::DeleteText, 0, start, end);
}

void EditableTextInit(gpointer iface, gpointer /*data*/)
{
    auto* text = static_cast<AtkEditableTextIface*>(iface);
    text->set_text_contents = SetTextContents;
    text->insert_text = InsertText;
    text->delete_text = DeleteText;
}

// --- AtkValue -------------------------------------------------------------------------

AccessibleValue ValueOf(gpointer object)
{
    // Returns a copy, and a default value when the entry is gone, so the readers below work the
    // same in both cases.
    AccessibleEntry* entry = EntryOf(object);
    return entry != nullptr ? entry->node.value : AccessibleValue();
}

// g_value_init needs a zeroed GValue, so the value must not hold a type yet when it gets here.
void SetDouble(GValue* value, double number)
{
    g_value_init(value, G_TYPE_DOUBLE);
    g_value_set_double(value, number);
}

void GetCurrentValue(AtkValue* object, GValue* value)
{
    SetDouble(value, ValueOf(object).current);
}

void GetMinimumValue(AtkValue* object, GValue* value)
{
    SetDouble(value, ValueOf(object).minimum);
}

void GetMaximumValue(AtkValue* object, GValue* value)
{
    SetDouble(value, ValueOf(object).maximum);
}

void GetValueAndText(AtkValue* object, gdouble* value, gchar** text)
{
    if (value != nullptr)
        *value = ValueOf(object).current;
    // There is no wording for the value, and null says so. Either pointer may be null when the
    // caller wants only the other.
    if (text != nullptr)
        *text = nullptr;
}

AtkRange* GetRange(AtkValue* object)
{
    AccessibleValue value = ValueOf(object);
    // The caller owns the new range and frees it. The null is the range's description.
    return atk_range_new(value.minimum, value.maximum, nullptr);
}

void ValueInit(gpointer iface, gpointer /*data*/)
{
    auto* value = static_cast<AtkValueIface*>(iface);
    value->get_current_value = GetCurrentValue;
    value->get_minimum_value = GetMinimumValue;
    value->get_maximum_value = GetMaximumValue;
    value->get_value_and_text = GetValueAndText;
    value->get_range = GetRange;
}

// --- AtkSelection ---------------------------------------------------------------------

gboolean AddSelection(AtkSelection* selection, gint index)
{
    AccessibleEntry* entry = EntryOf(selection);
    // The index here is that of the child itself, unlike in RemoveSelection.
    return entry != nullptr && entry->model->Request(entry, AccessibleRequest::Kind::Select, index);
}

gboolean RemoveSelection(AtkSelection* selection, gint index)
{
    AccessibleEntry* entry = EntryOf(selection);
    if (entry == nullptr || index < 0 || index >= gint(entry->node.selectedRows.size()))
        return FALSE;
    // ATK counts this index among the selected children, while the request wants the row. With
    // rows 2 and 5 selected, index 1 deselects row 5.
    return entry->model->Request(entry, AccessibleRequest::Kind::Deselect,
                                 entry->node.selectedRows[size_t(index)]);
}

gboolean ClearSelection(AtkSelection* selection)
{
    AccessibleEntry* entry = EntryOf(selection);
    return entry != nullptr &&
           entry->model->Request(entry, AccessibleRequest::Kind::ClearSelection);
}

gboolean SelectAll(AtkSelection* selection)
{
    AccessibleEntry* entry = EntryOf(selection);
    return entry != nullptr && entry->model->Request(entry, AccessibleRequest::Kind::SelectAll);
}

AtkObject* RefSelection(AtkSelection* selection, gint index)
{
    AccessibleEntry* entry = EntryOf(selection);
    // As in RefChild, the index is left to the model to check, and the caller's reference has to
    // come from it. The index counts selected children only.
    return entry != nullptr ? entry->model->RefSelected(entry, index) : nullptr;
}

gint GetSelectionCount(AtkSelection* selection)
{
    AccessibleEntry* entry = EntryOf(selection);
    return entry != nullptr ? entry->model->CountSelected(entry) : 0;
}

gboolean IsChildSelected(AtkSelection* selection, gint index)
{
    AccessibleEntry* entry = EntryOf(selection);
    return entry != nullptr && entry->model->IsChildSelected(entry, index);
}

void SelectionInit(gpointer iface, gpointer /*data*/)
{
    auto* selection = static_cast<AtkSelectionIface*>(iface);
    selection->add_selection = AddSelection;
    selection->remove_selection = RemoveSelection;
    selection->clear_selection = ClearSelection;
    selection->select_all_selection = SelectAll;
    selection->ref_selection = RefSelection;
    selection->get_selection_count = GetSelectionCount;
    selection->is_child_selected = IsChildSelected;
}

// --- The variants ---------------------------------------------------------------------

void AddInterface(GType type, GType iface, GInterfaceInitFunc init)
{
    GInterfaceInfo info = {init, nullptr, nullptr};
    g_type_add_interface_static(type, iface, &info);
}

// Gives one GType for each set of interface bits and keeps it for the life of the process, because
// GLib cannot register the same static type name twice. Objects with equal bits share a type.
GType AccessibleType(uint32 interfaces)
{
    // Made on the bridge's thread only.
    static std::map<uint32, GType> types;
    auto found = types.find(interfaces);
    if (found != types.end())
        return found->second;
    // The bits make the name unique: action and text, 1 and 2, give "TvkAccessible3". No bits give
    // "TvkAccessible0", which still differs from the base type's name.
    std::string name = "TvkAccessible" + std::to_string(interfaces);
    GType type = g_type_register_static_simple(AccessibleBaseType(), name.c_str(),
                                               sizeof(TvkAccessibleClass), nullptr,
                                               sizeof(TvkAccessible), nullptr, GTypeFlags(0));
    // Interfaces have to be added before the first object of the type is made, as GLib refuses
    // them once the class is initialized. AtkComponent goes to every variant, which
    // RefAccessibleAtPoint relies on.
    AddInterface(type, ATK_TYPE_COMPONENT, ComponentInit);
    if ((interfaces & kAtkAction) != 0)
        AddInterface(type, ATK_TYPE_ACTION, ActionInit);
    if ((interfaces & kAtkText) != 0)
        AddInterface(type, ATK_TYPE_TEXT, TextInit);
    if ((interfaces & kAtkEditableText) != 0)
        AddInterface(type, ATK_TYPE_EDITABLE_TEXT, EditableTextInit);
    if ((interfaces & kAtkValue) != 0)
        AddInterface(type, ATK_TYPE_VALUE, ValueInit);
    if ((interfaces & kAtkSelection) != 0)
        AddInterface(type, ATK_TYPE_SELECTION, SelectionInit);
    // AtkWindow is there for its signals and has no functions to fill in, hence no init function.
    if ((interfaces & kAtkWindow) != 0)
        AddInterface(type, ATK_TYPE_WINDOW, nullptr);
    types.emplace(interfaces, type);
    return type;
}

// --- The application ------------------------------------------------------------------

AccessibleModel* ModelOf(AtkObject* application)
{
    return reinterpret_cast<TvkApplication*>(application)->model;
}

gint ApplicationNChildren(AtkObject* application)
{
    // The model is null until set_application_model is called, and the application then has no
    // windows to show.
    AccessibleModel* model = ModelOf(application);
    return model != nullptr ? model->CountWindows() : 0;
}

AtkObject* ApplicationRefChild(AtkObject* application, gint index)
{
    AccessibleModel* model = ModelOf(application);
    AtkObject* window = model != nullptr ? model->WindowAt(index) : nullptr;
    // WindowAt lends its object, so the reference that the caller will drop is added here.
    return window != nullptr ? ATK_OBJECT(g_object_ref(window)) : nullptr;
}

gint ApplicationIndexInParent(AtkObject* /*application*/)
{
    // The application is the root and has no parent to be counted in.
    return -1;
}

void ApplicationClassInit(gpointer klass, gpointer /*data*/)
{
    auto* objectClass = ATK_OBJECT_CLASS(klass);
    objectClass->get_n_children = ApplicationNChildren;
    objectClass->ref_child = ApplicationRefChild;
    objectClass->get_index_in_parent = ApplicationIndexInParent;
}

GType ApplicationType()
{
    static GType type = g_type_register_static_simple(
        ATK_TYPE_OBJECT, "TvkApplication", sizeof(TvkApplicationClass), ApplicationClassInit,
        sizeof(TvkApplication), nullptr, GTypeFlags(0));
    return type;
}

} // namespace

// Lets code outside this namespace get from an object back to its entry. The rules of EntryOf
// hold: the object must not be the application's, and the result can be null.
AccessibleEntry* accessible_entry(gpointer object)
{
    return EntryOf(object);
}

AtkObject* new_accessible_object(AccessibleEntry* entry, uint32 interfaces)
{
    // The bits choose the type now and for good, so they must be right before the object is made.
    // Role and name are not set here.
    auto* object = static_cast<TvkAccessible*>(g_object_new(AccessibleType(interfaces), nullptr));
    object->entry = entry;
    return ATK_OBJECT(object);
}

void forget_accessible_object(AtkObject* object)
{
    // The entry is cleared before the signal goes out, so that a listener asking for more during
    // it already gets the defunct answers and cannot reach the entry.
    reinterpret_cast<TvkAccessible*>(object)->entry = nullptr;
    atk_object_notify_state_change(object, ATK_STATE_DEFUNCT, TRUE);
}

AtkObject* new_application_object(const char* name)
{
    // The caller owns the reference from g_object_new. The model is still null here, so the object
    // can serve as root before there is one.
    auto* object = ATK_OBJECT(g_object_new(ApplicationType(), nullptr));
    atk_object_set_role(object, ATK_ROLE_APPLICATION);
    atk_object_set_name(object, name);
    return object;
}

// The pointer is borrowed. Pass null before the model is destroyed if the application object is to
// live longer.
void set_application_model(AtkObject* application, AccessibleModel* model)
{
    reinterpret_cast<TvkApplication*>(application)->model = model;
}
