/*
 * Fills in the functions of ATK's utility class, through which the bridge finds the root object
 * and listens to signals across all objects. A listener is named by a text, which is resolved to a
 * signal and turned into a GLib emission hook; the id handed back leads to that hook again for
 * removal. The root, the listeners and the next id are process-wide and have no lock, so they
 * belong to one thread at a time.
 */
#include "kits/accessibility/AtkUtilHooks.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace
{

// Borrowed: no reference is taken, so it must be replaced or cleared before the object goes.
AtkObject* sRoot = nullptr;

// GLib needs the signal as well as the hook's id to remove a hook, so both are kept.
struct Listener {
    guint signal;
    gulong hook;
};
std::map<guint, Listener> sListeners;
// Starts at 1 because 0 is the answer for a listener that could not be added.
guint sNextListener = 1;

AtkObject* GetRoot()
{
    return sRoot;
}

const gchar* GetToolkitName()
{
    return "tarvik";
}

const gchar* GetToolkitVersion()
{
    return "1.0";
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    // Starting with one piece keeps empty parts: "a::b" gives "a", "" and "b", and an empty text
    // gives one empty piece.
    std::vector<std::string> pieces(1);
    for (char c : text) {
        if (c == separator)
            pieces.emplace_back();
        else
            pieces.back() += c;
    }
    return pieces;
}

// Event types read "toolkit:type:signal" with an optional ":detail", as in
// "Gtk:AtkObject:state-change" or "Atk:AtkWindow:create"; the toolkit part is not ours
// to check.
guint AddGlobalEventListener(GSignalEmissionHook listener, const gchar* eventType)
{
    if (listener == nullptr || eventType == nullptr)
        return 0;
    std::vector<std::string> pieces = Split(eventType, ':');
    if (pieces.size() < 3 || pieces.size() > 4)
        return 0;
    // GLib finds only types that are already registered, which is why install_atk_util_hooks
    // ensures them first.
    GType type = g_type_from_name(pieces[1].c_str());
    if (type == 0)
        return 0;
    guint signal = g_signal_lookup(pieces[2].c_str(), type);
    if (signal == 0)
        return 0;
    // Without a fourth part the detail is 0, and the hook hears the signal with every detail.
    GQuark detail = pieces.size() == 4 ? g_quark_from_string(pieces[3].c_str()) : 0;
    // The listener gets a copy of the event type as its data, so the caller's string may go. GLib
    // frees the copy when the hook is removed.
    gulong hook = g_signal_add_emission_hook(signal, detail, listener, g_strdup(eventType), g_free);
    guint id = sNextListener++;
    sListeners[id] = Listener{signal, hook};
    return id;
}

void RemoveGlobalEventListener(guint id)
{
    auto found = sListeners.find(id);
    // An unknown id, 0 among them, is ignored, so removing twice does no harm.
    if (found == sListeners.end())
        return;
    g_signal_remove_emission_hook(found->second.signal, found->second.hook);
    sListeners.erase(found);
}

// Key presses are not offered to screen readers ahead of the program.
guint AddKeyEventListener(AtkKeySnoopFunc /*listener*/, gpointer /*data*/)
{
    return 0;
}

void RemoveKeyEventListener(guint /*id*/) {}

} // namespace

void install_atk_util_hooks()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The types the bridge names in its listeners must exist before it asks.
        g_type_ensure(ATK_TYPE_OBJECT);
        g_type_ensure(ATK_TYPE_COMPONENT);
        g_type_ensure(ATK_TYPE_ACTION);
        g_type_ensure(ATK_TYPE_TEXT);
        g_type_ensure(ATK_TYPE_EDITABLE_TEXT);
        g_type_ensure(ATK_TYPE_VALUE);
        g_type_ensure(ATK_TYPE_SELECTION);
        g_type_ensure(ATK_TYPE_WINDOW);
        // The class reference is kept for good, so the class and the functions set in it stay
        // loaded.
        auto* util = ATK_UTIL_CLASS(g_type_class_ref(ATK_TYPE_UTIL));
        util->get_root = GetRoot;
        util->get_toolkit_name = GetToolkitName;
        util->get_toolkit_version = GetToolkitVersion;
        util->add_global_event_listener = AddGlobalEventListener;
        util->remove_global_event_listener = RemoveGlobalEventListener;
        util->add_key_event_listener = AddKeyEventListener;
        util->remove_key_event_listener = RemoveKeyEventListener;
    });
}

void set_atk_root(AtkObject* root)
{
    sRoot = root;
}
