// Keyboard and mouse: the per-frame states, the key queue, bindings and the cursor.
#include "foundation/KeyboardHandler.h"
#include "foundation/MouseHandler.h"
#include "platform/Keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> ran;
// This binding handler records each bound text in the order the keyboard runs them.
void recordBinding(const char* text) {
    ran.emplace_back(text);
}

// The walk goes from the read index to the write index and wraps modulo KEY_QUEUE_SIZE, so keys
// come back oldest first; equal indices give an empty list.
std::vector<int> queued(const KeyboardHandler& k) {
    std::vector<int> keys;
    for (int i = k.queueReadIndex(); i != k.queueWriteIndex(); i = (i + 1) % KEY_QUEUE_SIZE)
        keys.push_back(k.queuedKey(i));
    return keys;
}

// The queue records every key message, while the states change only on update: PRESSED on the
// first update after a down, DOWN while the key is held, RELEASED on the first update after an up,
// then UP.
TEST(Keyboard, StatesFollowTheUpdatesNotTheMessages) {
    KeyboardHandler k;
    k.keyDown('A');
    k.keyUp('A'); // down and up between two updates: never seen as down
    k.keyDown('B');
    k.update();
    EXPECT_EQ(k.keyState('A'), KEY_UP);
    EXPECT_EQ(queued(k), (std::vector<int>{'A', 'B'}));
    EXPECT_EQ(k.keyState('B'), KEY_PRESSED);
    // endFrame only clears the queue; B's state keeps moving on to DOWN at the next update.
    k.endFrame();
    k.update();
    EXPECT_EQ(k.keyState('B'), KEY_DOWN);
    k.update();
    EXPECT_EQ(k.keyState('B'), KEY_DOWN);
    k.keyUp('B');
    k.update();
    EXPECT_EQ(k.keyState('B'), KEY_RELEASED);
    k.update();
    EXPECT_EQ(k.keyState('B'), KEY_UP);
}

// Forty key-downs keep only the first 31 entries, checked one by one, so when the queue is full
// new keys are dropped and the oldest stay.
TEST(Keyboard, QueueHoldsThirtyOneKeysAndEndFrameDropsThem) {
    KeyboardHandler k;
    for (int i = 0; i < 40; ++i)
        k.keyDown('A' + i % 26); // auto-repeat: every key-down is one entry
    std::vector<int> keys = queued(k);
    ASSERT_EQ(keys.size(), 31u);
    for (int i = 0; i < 31; ++i)
        EXPECT_EQ(keys[i], 'A' + i % 26) << i;
    k.endFrame();
    EXPECT_TRUE(queued(k).empty());
    k.keyDown(VK_SPACE);
    EXPECT_EQ(queued(k), (std::vector<int>{VK_SPACE}));
}

// The codes -1, 256 and 1000 are neither queued nor stored, and keyState(-1) reads UP instead of
// reading out of range.
TEST(Keyboard, CodesOutsideTheTableAreIgnored) {
    KeyboardHandler k;
    k.keyDown(-1);
    k.keyDown(256);
    k.keyUp(1000);
    k.update();
    EXPECT_TRUE(queued(k).empty());
    EXPECT_EQ(k.keyState(-1), KEY_UP);
}

// Lower-case letters bind the same key as their upper-case codes. On the first update the bindings
// run in key-code order (A, B, Z), not in the order they were bound, and Z's UP binding runs on
// every update while Z is not held.
TEST(Keyboard, BindingsRunInTheirStateInKeyOrder) {
    ran.clear();
    KeyboardHandler k;
    k.setBindingHandler(recordBinding);
    k.bindKey('x', KEY_DOWN, "displayFPS");
    k.bindKey('B', KEY_PRESSED, "quit");
    k.bindKey('a', 6, "six"); // state modulo 4: pressed
    k.bindKey('z', KEY_UP, "idle");
    k.keyDown('X');
    k.keyDown('B');
    k.keyDown('A');
    k.update();
    EXPECT_EQ(ran, (std::vector<std::string>{"six", "quit", "idle"}));
    ran.clear();
    // On the second update X, A and B are all DOWN, so only X's DOWN binding runs along with Z's.
    k.update();
    EXPECT_EQ(ran, (std::vector<std::string>{"displayFPS", "idle"}));
}

TEST(Keyboard, BindingTextIsCutAndReplaced) {
    KeyboardHandler k;
    k.bindKey('q', KEY_PRESSED, std::string(40, 'c').c_str());
    // A 40-character text is stored as its first 31 characters.
    EXPECT_EQ(std::string(k.binding('Q', KEY_PRESSED)), std::string(31, 'c'));
    // vkKeyScan('Q') carries VKSCAN_SHIFT, and the binding drops that flag, so this call replaces
    // the text bound through 'q'.
    k.bindKey('Q', KEY_PRESSED, "quit"); // the shift byte is dropped: same key
    EXPECT_STREQ(k.binding('Q', KEY_PRESSED), "quit");
}

TEST(Keyboard, CopiesAndResetsAsOneBlock) {
    KeyboardHandler k;
    k.bindKey('q', KEY_PRESSED, "quit");
    k.keyDown('Q');
    k.update();
    KeyboardHandler saved = k;
    k.reset();
    EXPECT_EQ(k.keyState('Q'), KEY_UP);
    EXPECT_STREQ(k.binding('Q', KEY_PRESSED), "");
    // Copy-assignment brings back both the key states and the bindings that reset cleared.
    k = saved;
    EXPECT_EQ(k.keyState('Q'), KEY_PRESSED);
    EXPECT_STREQ(k.binding('Q', KEY_PRESSED), "quit");
}

TEST(VirtualKeys, UsLayout) {
    EXPECT_EQ(vkKeyScan('a'), 'A');
    // An upper-case letter maps to the same key as its lower-case form, with the shift flag added.
    EXPECT_EQ(vkKeyScan('A'), 'A' | VKSCAN_SHIFT);
    EXPECT_EQ(vkKeyScan('`'), VK_OEM_3);
    EXPECT_EQ(vkKeyScan('~'), VK_OEM_3 | VKSCAN_SHIFT);
    EXPECT_EQ(vkKeyScan(' '), VK_SPACE);
    EXPECT_EQ(vkKeyScan('!'), '1' | VKSCAN_SHIFT);
    EXPECT_EQ(vkKeyScan('_'), VK_OEM_MINUS | VKSCAN_SHIFT);
    EXPECT_EQ(vkKeyScan('"'), VK_OEM_7 | VKSCAN_SHIFT);
    // DEL and a byte above 127 have no key and give -1.
    EXPECT_EQ(vkKeyScan(127), -1);
    EXPECT_EQ(vkKeyScan(static_cast<char>(200)), -1);
    // Every printable character has a key, and no two share key and shift.
    for (int a = 32; a < 127; ++a)
        for (int b = a + 1; b < 127; ++b)
            EXPECT_NE(vkKeyScan(static_cast<char>(a)), vkKeyScan(static_cast<char>(b))) << a << b;
}

TEST(Mouse, PositionsCountUpwardsFromTheBottomRow) {
    MouseHandler m;
    // In a 640 by 455 view, y is 454 minus the row, so row 0 gives y 454 and fy = 454 / 455.
    m.updateFrom(0, 0, 640, 455); // top-left pixel
    EXPECT_EQ(m.x, 0);
    EXPECT_EQ(m.y, 454);
    EXPECT_FLOAT_EQ(m.fy, 454.0f / 455.0f);
    // dx and dy are changes since the previous update: 320 - 0 = 320 and 0 - 454 = -454; fx = 320
    // / 640 = 0.5.
    m.updateFrom(320, 454, 640, 455); // bottom row
    EXPECT_EQ(m.y, 0);
    EXPECT_EQ(m.dx, 320);
    EXPECT_EQ(m.dy, -454);
    EXPECT_FLOAT_EQ(m.fx, 0.5f);
    EXPECT_FLOAT_EQ(m.fdx, 0.5f);
    // A position outside the view is kept unclamped: row 500 gives 454 - 500 = -46.
    m.updateFrom(-10, 500, 640, 455); // outside the view: polled all the same
    EXPECT_EQ(m.x, -10);
    EXPECT_EQ(m.y, -46);
}

// With a zero width and height, every normalised value is 0 instead of the result of a division by
// zero.
TEST(Mouse, ZeroSizedViewReadsZeroNormalisedValues) {
    MouseHandler m;
    m.updateFrom(5, 7, 0, 0);
    EXPECT_EQ(m.fx, 0.0f);
    EXPECT_EQ(m.fy, 0.0f);
    EXPECT_EQ(m.fdx, 0.0f);
    EXPECT_EQ(m.fdy, 0.0f);
}

TEST(Mouse, WheelAndButtons) {
    MouseHandler m;
    // The first three arguments set button states 0, 1 and 2, and the last one carries the wheel
    // delta.
    m.mouseEvent(true, false, false, 0, 0, 120);
    m.mouseEvent(true, false, true, 0, 0, 0x10000 - 120 + 0x10000); // signed 16 bits: -120
    m.updateFrom(0, 0, 10, 10);
    // +120 and -120 in the same update add up to 0.
    EXPECT_EQ(m.wheel, 0);
    m.mouseEvent(true, false, true, 0, 0, 120);
    m.updateFrom(0, 0, 10, 10);
    EXPECT_EQ(m.wheel, 120);
    EXPECT_EQ(m.buttonStates[0], KEY_DOWN);
    EXPECT_EQ(m.buttonStates[2], KEY_DOWN);
    m.mouseEvent(false, true, true, 0, 0, 0);
    m.updateFrom(0, 0, 10, 10);
    // The wheel holds only the current update's sum, so an update with no wheel delta reads 0.
    EXPECT_EQ(m.wheel, 0);
    EXPECT_EQ(m.buttonStates[0], KEY_RELEASED);
    // Button 0 was down and is now released, so it reads RELEASED for one update; button 1 reads
    // PRESSED.
    EXPECT_EQ(m.buttonStates[1], KEY_PRESSED);
}

} // namespace
