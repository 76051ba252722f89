#include "app/Alerts.h"

#include "kits/interface/Alert.h"

void ShowAlert(const char* name, const char* text, alert_type type)
{
    BAlert* alert = new BAlert(name, text, "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, type);
    alert->Go(); // the alert deletes itself when it is answered
}
