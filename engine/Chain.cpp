/*
 * Keeps each chain's first and last pointers and each member's prev, next and chain_parent in
 * step: every splice first unlinks the moving link, then rewires its neighbours and, at an end,
 * the chain's first or last. Walks go from first through next; clear and deleteAll save each
 * successor before unlinking or deleting the current member.
 */
#include "engine/Chain.h"

#include <cassert>

ChainLink::~ChainLink() {
    unlink();
}

void ChainLink::unlink() {
    Chain* chain = chain_parent;
    if (!chain) return;
    // Removing the only member sets both first and last to null, since its prev and next are both
    // null.
    if (chain->first == this) chain->first = next;
    if (chain->last == this) chain->last = prev;
    if (prev) prev->next = next;
    if (next) next->prev = prev;
    chain_parent = nullptr;
}

void ChainLink::insertBefore(ChainLink* c) {
    unlink();
    assert(c);
    assert(c->chain_parent);
    if (!c || !c->chain_parent) return;
    chain_parent = c->chain_parent;
    prev = c->prev;
    next = c;
    c->prev = this;
    if (prev)
        prev->next = this;
    else
        chain_parent->first = this;
}

void ChainLink::insertAfter(ChainLink* c) {
    unlink();
    assert(c);
    assert(c->chain_parent);
    if (!c || !c->chain_parent) return;
    chain_parent = c->chain_parent;
    prev = c;
    next = c->next;
    c->next = this;
    if (next)
        next->prev = this;
    else
        chain_parent->last = this;
}

Chain::~Chain() {
    clear();
}

void Chain::append(ChainLink* link) {
    if (!link) return;
    // Unlinking first also covers a link already in this chain: a last member is taken out,
    // leaving last at its predecessor, then put back at the end.
    link->unlink();
    link->chain_parent = this;
    if (!first) first = link;
    if (last) last->next = link;
    link->prev = last;
    link->next = nullptr;
    last = link;
}

void Chain::clear() {
    ChainLink* link = first;
    while (link) {
        ChainLink* following = link->next;
        if (link->chain_parent == this) link->unlink();
        link = following;
    }
    first = nullptr;
    last = nullptr;
}

void Chain::deleteAll() {
    ChainLink* link = first;
    while (link) {
        ChainLink* following = link->next;
        // Each delete runs ~ChainLink, which unlinks the member before its memory goes.
        if (link->chain_parent == this) delete link;
        link = following;
    }
    first = nullptr;
    last = nullptr;
}

int Chain::count() const {
    int n = 0;
    for (ChainLink* link = first; link; link = link->next)
        ++n;
    return n;
}
