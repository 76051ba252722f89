// The GObject types of our ATK objects: one for the application, and one for the
// program's windows, views, parts and rows in a variant for each set of interfaces a
// role offers (atk_interfaces_for), so that a screen reader sees Text only on what holds
// text, Value only on bars, and so on. Everything they answer comes from their entry.
#pragma once

#include <atk/atk.h>

#include "kits/accessibility/AccessibleModel.h"

// A new object standing for entry, with the model holding the one reference.
AtkObject* new_accessible_object(AccessibleEntry* entry, uint32 interfaces);
// The entry is going: the object answers as defunct from now on.
void forget_accessible_object(AtkObject* object);

// The application's object: the root a screen reader starts from. The model is set once
// made.
AtkObject* new_application_object(const char* name);
void set_application_model(AtkObject* application, AccessibleModel* model);
