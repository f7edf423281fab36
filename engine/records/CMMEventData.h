#pragma once
// A rule event (a hold line raised, an automatic buy placed), built on the spot and sent at once
// as the DATA of kind 1002 with RES "OV1" to the user interface and the relay server.
#include <cstdint>
#include <string>

namespace ove {

class CMMEventData {
public:
    char kind = '0';  // '1' hold line, '2' automatic buy order
    std::string code;
    int ruleNo = 0;
    int date = 0;
    std::string orderKind;  // "O" or "S" for kind '2'
    char flag6 = '0';
    int values[8] = {};
    char flag15 = '0';
    char flag16 = '0';
    std::int64_t qty = 0;
    int price = 0;
    char flag19 = '0';

    std::string ToText() const;
};

}  // namespace ove
