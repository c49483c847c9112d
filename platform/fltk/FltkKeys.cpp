/*
 * Translates key numbers between FLTK and virtual-key codes in both directions. Letters, digits,
 * space, keypad digits and function keys are worked out by offset. Every other key is found in one
 * of two tables, which both directions search in the same order.
 */
#include "platform/fltk/FltkKeys.h"

#include <FL/Enumerations.H>

namespace {

struct KeyPair {
    int fltk;
    int vk;
};

// Several FLTK keys share one virtual key: both Shifts, both Enters, and keypad '.' and ','. The
// reverse lookup therefore returns the earlier row, such as FL_Enter for VK_RETURN and FL_Shift_L
// for VK_SHIFT.
constexpr KeyPair kNamedKeys[] = {
    {FL_BackSpace, VK_BACK},    {FL_Tab, VK_TAB},
    {FL_Enter, VK_RETURN},      {FL_KP_Enter, VK_RETURN},
    {FL_Pause, VK_PAUSE},       {FL_Scroll_Lock, VK_SCROLL},
    {FL_Escape, VK_ESCAPE},     {FL_Home, VK_HOME},
    {FL_Left, VK_LEFT},         {FL_Up, VK_UP},
    {FL_Right, VK_RIGHT},       {FL_Down, VK_DOWN},
    {FL_Page_Up, VK_PRIOR},     {FL_Page_Down, VK_NEXT},
    {FL_End, VK_END},           {FL_Print, VK_PRINT},
    {FL_Insert, VK_INSERT},     {FL_Menu, VK_APPS},
    {FL_Num_Lock, VK_NUMLOCK},  {FL_Shift_L, VK_SHIFT},
    {FL_Shift_R, VK_SHIFT},     {FL_Control_L, VK_CONTROL},
    {FL_Control_R, VK_CONTROL}, {FL_Caps_Lock, VK_CAPITAL},
    {FL_Meta_L, VK_LWIN},       {FL_Meta_R, VK_RWIN},
    {FL_Alt_L, VK_MENU},        {FL_Alt_R, VK_MENU},
    {FL_Delete, VK_DELETE},     {FL_KP + '*', VK_MULTIPLY},
    {FL_KP + '+', VK_ADD},      {FL_KP + '-', VK_SUBTRACT},
    {FL_KP + '.', VK_DECIMAL},  {FL_KP + ',', VK_DECIMAL},
    {FL_KP + '/', VK_DIVIDE},
};

// FLTK names punctuation keys by their unshifted character.
constexpr KeyPair kPunctuationKeys[] = {
    {';', VK_OEM_1},      {'=', VK_OEM_PLUS}, {',', VK_OEM_COMMA}, {'-', VK_OEM_MINUS},
    {'.', VK_OEM_PERIOD}, {'/', VK_OEM_2},    {'`', VK_OEM_3},     {'[', VK_OEM_4},
    {'\\', VK_OEM_5},     {']', VK_OEM_6},    {'\'', VK_OEM_7},
};

} // namespace

int fltkKeyToVirtualKey(int key) {
    // FLTK reports letter keys as their lowercase character, so 'q' (113) becomes 'Q' (81).
    if (key >= 'a' && key <= 'z') return key - 'a' + 'A';
    if (key >= '0' && key <= '9') return key;
    if (key == ' ') return VK_SPACE;
    // Keypad digits are FL_KP plus the digit character: FL_KP + '7' gives VK_NUMPAD0 + 7.
    if (key >= FL_KP + '0' && key <= FL_KP + '9') return VK_NUMPAD0 + key - (FL_KP + '0');
    // F1..F24 are FL_F + 1..24, so the strict '>' leaves out FL_F itself. FL_F + 5 gives VK_F1 +
    // 4, which is VK_F5.
    if (key > FL_F && key <= FL_F + 24) return VK_F1 + key - (FL_F + 1);
    // The punctuation table is searched before the named keys; the two tables share no FLTK
    // number.
    for (const KeyPair& k : kPunctuationKeys)
        if (k.fltk == key) return k.vk;
    for (const KeyPair& k : kNamedKeys)
        if (k.fltk == key) return k.vk;
    // 0 marks a key with no virtual-key code here.
    return 0;
}

int virtualKeyToFltkKey(int vk) {
    if (vk >= 'A' && vk <= 'Z') return vk - 'A' + 'a';
    if (vk >= '0' && vk <= '9') return vk;
    if (vk == VK_SPACE) return ' ';
    // Mirrors the keypad rule: VK_NUMPAD0 + 3 gives FL_KP + '3'.
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return FL_KP + '0' + (vk - VK_NUMPAD0);
    // VK_F1 + 23 is F24, the top of the forward range, which maps back to FL_F + 24.
    if (vk >= VK_F1 && vk <= VK_F1 + 23) return FL_F + 1 + (vk - VK_F1);
    for (const KeyPair& k : kPunctuationKeys)
        if (k.vk == vk) return k.fltk;
    for (const KeyPair& k : kNamedKeys)
        if (k.vk == vk) return k.fltk;
    // 0 tells the caller that no FLTK key types this virtual key.
    return 0;
}
