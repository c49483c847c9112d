/*
 * Maps a character to the key that types it on a US layout, together with the modifiers it needs.
 * Letters and digits map to their own codes. Printable punctuation is looked up in four tables,
 * one for each gap around the digit and letter ranges inside 32..126. Control characters go
 * through a switch first, then a general Ctrl+letter rule.
 */
#include "platform/Keys.h"

namespace {

// The US layout for the printable characters 32..126: the key, and whether Shift is held.
struct KeyOf {
    unsigned char key;
    bool shift;
};

// Indexed by character minus 32, so the entries must follow the character codes exactly: '\'' (39)
// is index 7, VK_OEM_7 without Shift.
constexpr KeyOf kPunctuation[] = {
    // 32..47:  space ! " # $ % & ' ( ) * + , - . /
    {VK_SPACE, false},     {'1', true},           {VK_OEM_7, true},
    {'3', true},           {'4', true},           {'5', true},
    {'7', true},           {VK_OEM_7, false},     {'9', true},
    {'0', true},           {'8', true},           {VK_OEM_PLUS, true},
    {VK_OEM_COMMA, false}, {VK_OEM_MINUS, false}, {VK_OEM_PERIOD, false},
    {VK_OEM_2, false},
};
constexpr KeyOf kAfterDigits[] = {
    // 58..64:  : ; < = > ? @
    {VK_OEM_1, true},      {VK_OEM_1, false}, {VK_OEM_COMMA, true}, {VK_OEM_PLUS, false},
    {VK_OEM_PERIOD, true}, {VK_OEM_2, true},  {'2', true},
};
constexpr KeyOf kAfterUpper[] = {
    // 91..96:  [ \ ] ^ _ `
    {VK_OEM_4, false}, {VK_OEM_5, false},    {VK_OEM_6, false},
    {'6', true},       {VK_OEM_MINUS, true}, {VK_OEM_3, false},
};
constexpr KeyOf kAfterLower[] = {
    // 123..126:  { | } ~
    {VK_OEM_4, true},
    {VK_OEM_5, true},
    {VK_OEM_6, true},
    {VK_OEM_3, true},
};

int scanOf(KeyOf k) {
    // For example, '?' (63) picks kAfterDigits[5] = {VK_OEM_2, true}, giving 0xBF | 0x100 = 0x1BF.
    return k.key | (k.shift ? VKSCAN_SHIFT : 0);
}

} // namespace

int vkKeyScan(char ch) {
    // Taken as unsigned, so bytes above 127 stay positive, miss every range and end at -1.
    const int c = static_cast<unsigned char>(ch);
    // Lowercase letters need no Shift; their key code is the uppercase letter.
    if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
    if (c >= 'A' && c <= 'Z') return c | VKSCAN_SHIFT;
    if (c >= '0' && c <= '9') return c;
    if (c >= 32 && c <= 47) return scanOf(kPunctuation[c - 32]);
    if (c >= 58 && c <= 64) return scanOf(kAfterDigits[c - 58]);
    if (c >= 91 && c <= 96) return scanOf(kAfterUpper[c - 91]);
    if (c >= 123 && c <= 126) return scanOf(kAfterLower[c - 123]);
    // The switch runs before the 1..26 rule, because '\b', '\t', '\r' and '\n' fall inside that
    // range and would otherwise become Ctrl+H, Ctrl+I, Ctrl+M and Ctrl+J.
    switch (c) {
    case '\b':
        return VK_BACK;
    case '\t':
        return VK_TAB;
    case '\r':
        return VK_RETURN;
    case 27:
        return VK_ESCAPE;
    case '\n':
        return VK_RETURN | VKSCAN_CTRL;
    default:
        break;
    }
    // For example, 3 gives 'C' | VKSCAN_CTRL = 0x43 | 0x200 = 0x243.
    if (c >= 1 && c <= 26) return ('A' + c - 1) | VKSCAN_CTRL;
    // NUL, DEL (127) and bytes above 127 end here.
    return -1;
}
