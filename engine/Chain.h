// An intrusive doubly linked list. Members carry their own links by deriving from ChainLink, so
// putting an object in a chain allocates nothing, and an object that is destroyed takes itself
// out of its chain. A link is in at most one chain at a time; chain_parent says which.
#pragma once

class Chain;

class ChainLink {
public:
    ChainLink() = default;
    // Virtual so that Chain::deleteAll destroys members of derived types completely.
    virtual ~ChainLink();

    ChainLink(const ChainLink&) = delete;
    ChainLink& operator=(const ChainLink&) = delete;

    // Leaves the chain, if in one. The link's own prev and next keep their old values.
    void unlink();
    // Moves this link next to c, which must be in a chain (a programming error otherwise).
    void insertBefore(ChainLink* c);
    void insertAfter(ChainLink* c);

    ChainLink* prevLink() const { return prev; }
    ChainLink* nextLink() const { return next; }
    Chain* parentChain() const { return chain_parent; }

private:
    friend class Chain;

    ChainLink* prev = nullptr;
    ChainLink* next = nullptr;
    Chain* chain_parent = nullptr; // none while the link is in no chain
};

class Chain {
public:
    Chain() = default;
    ~Chain(); // leaves every member outside any chain; destroys none

    Chain(const Chain&) = delete;
    Chain& operator=(const Chain&) = delete;

    // Adds the link at the end, taking it out of whichever chain held it (this one included).
    void append(ChainLink* link);
    // Unlinks every member.
    void clear();
    // Destroys every member (each was created with new).
    void deleteAll();
    int count() const;

    ChainLink* firstLink() const { return first; }
    ChainLink* lastLink() const { return last; }

private:
    friend class ChainLink;

    ChainLink* first = nullptr;
    ChainLink* last = nullptr;
};
