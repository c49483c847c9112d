/*
 * Tests Chain, an intrusive doubly linked list: Item derives from ChainLink, so each object
 * carries its own links. After each change, a test walks the chain with members(), which checks
 * every link's back-pointers, the last link and the count against that walk. The expected id lists
 * show how append, insertBefore, insertAfter and unlink reorder, move or drop members. They also
 * show what the chain expects when a member or the chain itself is destroyed, and how deleteAll
 * runs derived destructors.
 */
#include "engine/Chain.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Item : ChainLink {
    explicit Item(int id = 0) : id(id) {}
    int id;
};

// The members in order, after checking every link of the chain both ways.
std::vector<int> members(const Chain& chain) {
    std::vector<int> ids;
    const ChainLink* prev = nullptr;
    // prev is the link visited just before, so checking prevLink against it catches a backward
    // pointer that disagrees with the forward walk.
    for (ChainLink* link = chain.firstLink(); link; link = link->nextLink()) {
        EXPECT_EQ(link->prevLink(), prev);
        EXPECT_EQ(link->parentChain(), &chain);
        // The cast holds only because every link these tests put into a chain is an Item or a
        // Counted.
        ids.push_back(static_cast<Item*>(link)->id);
        prev = link;
    }
    EXPECT_EQ(chain.lastLink(), prev);
    EXPECT_EQ(chain.count(), int(ids.size()));
    return ids;
}

using Ids = std::vector<int>;

TEST(Chain, AppendAndUnlinkKeepTheOrder) {
    Chain chain;
    Item a(1), b(2), c(3);
    chain.append(&a);
    chain.append(&b);
    chain.append(&c);
    // A null append is expected to be ignored, so the chain still reads 1, 2, 3.
    chain.append(nullptr);
    EXPECT_EQ(members(chain), (Ids{1, 2, 3}));

    chain.append(&c); // already last: nothing moves
    EXPECT_EQ(members(chain), (Ids{1, 2, 3}));
    // Appending a member that is not last moves it to the end: 1, 2, 3 becomes 2, 3, 1.
    chain.append(&a);
    EXPECT_EQ(members(chain), (Ids{2, 3, 1}));

    c.unlink();
    EXPECT_EQ(c.parentChain(), nullptr);
    EXPECT_EQ(members(chain), (Ids{2, 1}));
    c.unlink(); // not in a chain: nothing
    b.unlink();
    a.unlink();
    EXPECT_EQ(members(chain), Ids{});
    EXPECT_EQ(chain.firstLink(), nullptr);
}

TEST(Chain, AppendingAMemberOfAnotherChainMovesIt) {
    Chain one, two;
    Item a(1), b(2), c(3);
    one.append(&a);
    one.append(&b);
    one.append(&c);
    two.append(&b);
    EXPECT_EQ(members(one), (Ids{1, 3}));
    EXPECT_EQ(members(two), (Ids{2}));
}

TEST(Chain, InsertBeforeAndAfter) {
    Chain chain;
    Item a(1), b(2), c(3), d(4), e(5);
    chain.append(&a);
    // b had no chain; it joins the chain found through its neighbour a.
    b.insertBefore(&a);
    EXPECT_EQ(members(chain), (Ids{2, 1}));
    c.insertAfter(&a);
    EXPECT_EQ(members(chain), (Ids{2, 1, 3}));
    d.insertAfter(&b);
    e.insertBefore(&c);
    EXPECT_EQ(members(chain), (Ids{2, 4, 1, 5, 3}));
    b.insertAfter(&c); // moves within the chain
    EXPECT_EQ(members(chain), (Ids{4, 1, 5, 3, 2}));

    Chain other;
    Item f(6);
    other.append(&f);
    a.insertBefore(&f); // moves to another chain
    EXPECT_EQ(members(chain), (Ids{4, 5, 3, 2}));
    EXPECT_EQ(members(other), (Ids{1, 6}));
}

TEST(Chain, DestroyingAMemberOrTheChain) {
    Item outside(9);
    {
        Chain chain;
        Item a(1);
        {
            // b is destroyed at the end of this scope while still linked, and the check below
            // expects its destructor to have taken it out, leaving 1, 9.
            Item b(2);
            chain.append(&a);
            chain.append(&b);
            chain.append(&outside);
        }
        EXPECT_EQ(members(chain), (Ids{1, 9}));
        chain.clear();
        EXPECT_EQ(a.parentChain(), nullptr);
        EXPECT_EQ(chain.firstLink(), nullptr);
        EXPECT_EQ(chain.lastLink(), nullptr);
        chain.append(&a);
        chain.append(&outside);
    }
    EXPECT_EQ(outside.parentChain(), nullptr);
}

struct Counted : Item {
    explicit Counted(int* destroyed) : destroyed(destroyed) {}
    // deleteAll sees only ChainLink pointers, so a count of 3 shows each Counted's own destructor
    // ran.
    ~Counted() override { ++*destroyed; }
    int* destroyed;
};

TEST(Chain, DeleteAllDestroysMembersOfDerivedTypes) {
    int destroyed = 0;
    Chain chain;
    for (int i = 0; i < 3; ++i)
        chain.append(new Counted(&destroyed));
    chain.deleteAll();
    EXPECT_EQ(destroyed, 3);
    EXPECT_EQ(chain.count(), 0);
    EXPECT_EQ(chain.firstLink(), nullptr);
}

#ifndef NDEBUG
TEST(ChainDeathTest, InsertingNextToNothingIsAProgrammingError) {
    Item a(1), loose(2);
    // loose belongs to no chain, so inserting next to it must trip the same assertion as a null
    // neighbour; the patterns match the assertion text, which exists only without NDEBUG.
    EXPECT_DEATH(a.insertBefore(nullptr), "Chain.*c");
    EXPECT_DEATH(a.insertAfter(&loose), "Chain.*c->chain_parent");
}
#endif

} // namespace
