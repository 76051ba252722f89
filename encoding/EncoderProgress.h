// The encoder's progress meter, `\t[ 45.3%] [ 0m02s remaining] |`, read from the status
// line the roster reports. Locales that write "," as the decimal mark give "45,3".
#pragma once

#include <string>
#include <string_view>

struct EncoderProgress {
    float percent = 0;     // 0 to 100
    std::string shown;     // the percent as the encoder wrote it, with "%": "45,3%"
    std::string remaining; // its estimate as written: "0m02s remaining"; may be empty
};

// False for any line that is not such a meter (another encoder's, or a half-written one).
bool ParseEncoderProgress(std::string_view line, EncoderProgress* progress);
