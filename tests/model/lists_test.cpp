/*
 * Runs the list templates with Counted items, whose live count shows when a removal deletes.
 * TIDoubleListImp adds at the front and TISDoubleListImp at the back. The tests cover finding the
 * node before an item, removal at each position, appending after removals and moves, the queue and
 * stack forms, and removing while iterating.
 */
#include "model/lists.h"

#include <gtest/gtest.h>

#include <vector>

namespace kes {
namespace {

struct Counted {
    // Shared by every Counted, so the deletion test resets it before counting its own items.
    static int alive;
    int value;
    explicit Counted(int v) : value(v) { ++alive; }
    ~Counted() { --alive; }
};
int Counted::alive = 0;

template <class L>
std::vector<int> values(const L& list) {
    std::vector<int> out;
    for (Counted* c : list) out.push_back(c->value);
    return out;
}

// find_before gives the node ahead of an item, null for the head item or an empty list; given
// nullptr it gives the last node, which later tests use to find the tail.
TEST(Lists, FindBeforeNeverFindsTheHead) {
    Counted a(1), b(2), c(3);
    TIDoubleListImp<Counted> empty;
    EXPECT_EQ(empty.find_before(nullptr), nullptr);
    EXPECT_EQ(empty.find(&a), nullptr);

    TIDoubleListImp<Counted> one;
    one.add(&a);
    ASSERT_NE(one.find_before(nullptr), nullptr);
    EXPECT_EQ(one.find_before(nullptr)->item, &a);
    EXPECT_EQ(one.find_before(&a), nullptr);

    TISDoubleListImp<Counted> three;
    three.add(&a);
    three.add(&b);
    three.add(&c);
    EXPECT_EQ(three.find_before(&b)->item, &a);
    EXPECT_EQ(three.find_before(&c)->item, &b);
    EXPECT_EQ(three.find_before(nullptr)->item, &c);
}

TEST(Lists, AddOrderOfTheForms) {
    Counted a(10), b(5), c(12);
    TIDoubleListImp<Counted> prepending;
    TISDoubleListImp<Counted> appending;
    for (Counted* x : {&a, &b, &c}) {
        prepending.add(x);
        appending.add(x);
    }
    // Adding to the front reverses the order of insertion, while adding to the back keeps it.
    EXPECT_EQ(values(prepending), (std::vector<int>{12, 5, 10}));
    EXPECT_EQ(values(appending), (std::vector<int>{10, 5, 12}));  // never sorted by value

    TIDoubleListImp<Counted> via_append;
    via_append.append(&a);  // empty list: becomes the head
    via_append.append(&b);
    EXPECT_EQ(values(via_append), (std::vector<int>{10, 5}));
}

// Removing with false only unlinks; an absent item changes nothing, and a duplicate loses only its
// first entry.
TEST(Lists, RemoveCases) {
    Counted a(1), b(2), c(3), d(4);
    struct Case {
        const char* name;
        std::vector<Counted*> start;
        Counted* remove;
        Counted* then_append;
        std::vector<int> expect;
    } cases[] = {
        {"head", {&a, &b, &c}, &a, nullptr, {2, 3}},
        {"middle", {&a, &b, &c}, &b, nullptr, {1, 3}},
        {"last then append", {&a, &b, &c}, &c, &d, {1, 2, 4}},
        {"only node", {&a}, &a, nullptr, {}},
        {"absent", {&a, &b}, &c, nullptr, {1, 2}},
        {"first of two", {&a, &b, &a}, &a, nullptr, {2, 1}},
    };
    for (const auto& k : cases) {
        TISDoubleListImp<Counted> list;
        for (Counted* x : k.start) list.add(x);
        list.remove(k.remove, false);
        if (k.then_append) list.append(k.then_append);
        EXPECT_EQ(values(list), k.expect) << k.name;
    }
}

TEST(Lists, AppendingLandsAtTheEndAfterEveryKindOfRemoval) {
    Counted a(1), b(2), c(3), x(9);
    struct Case {
        const char* what;
        void (*change)(TISDoubleListImp<Counted>&, Counted&, Counted&, Counted&);
        std::vector<int> want;  // after appending 9
    };
    // Each change must leave the end of the list correct, so that adding and appending 9 both land
    // last; a moved-from list is empty and still usable.
    const Case cases[] = {
        {"nothing", [](auto&, Counted&, Counted&, Counted&) {}, {1, 2, 3, 9}},
        {"the head", [](auto& l, Counted& h, Counted&, Counted&) { l.remove(&h, false); }, {2, 3, 9}},
        {"the middle", [](auto& l, Counted&, Counted& m, Counted&) { l.remove(&m, false); }, {1, 3, 9}},
        {"the last", [](auto& l, Counted&, Counted&, Counted& t) { l.remove(&t, false); }, {1, 2, 9}},
        {"all one by one",
         [](auto& l, Counted& h, Counted& m, Counted& t) {
             for (Counted* e : {&t, &h, &m}) l.remove(e, false);
         },
         {9}},
        {"everything at once", [](auto& l, Counted&, Counted&, Counted&) { l.clear(); }, {9}},
        {"moved away",
         [](auto& l, Counted&, Counted&, Counted&) {
             TISDoubleListImp<Counted> other(std::move(l));
             l = std::move(other);
         },
         {1, 2, 3, 9}},
        {"moved out", [](auto& l, Counted&, Counted&, Counted&) { TISDoubleListImp<Counted> other(std::move(l)); }, {9}},
    };
    for (const Case& c_ : cases) {
        TISDoubleListImp<Counted> list;
        list.add_all(std::vector<Counted*>{&a, &b, &c});
        c_.change(list, a, b, c);
        list.add(&x);
        EXPECT_EQ(values(list), c_.want) << c_.what;
        list.append(&x);
        EXPECT_EQ(list.find_before(nullptr)->item, &x) << c_.what;
    }
    // The queue and the stack take from either end.
    TIQueueAsDoubleList<Counted> queue;
    // The queue still takes pushes after being emptied by a pop, and the stack after two pops.
    queue.push(&a);
    queue.pop();
    queue.push(&b);
    queue.push(&c);
    EXPECT_EQ(values(queue), (std::vector<int>{2, 3}));
    TIStackAsList<Counted> stack;
    stack.push(&a);
    stack.push(&b);
    stack.pop();
    stack.push(&c);
    EXPECT_EQ(stack.top(), &c);
    stack.pop();
    stack.pop();
    stack.push(&x);
    EXPECT_EQ(values(stack), (std::vector<int>{9}));
}

// The twin has an equal value at a different address, so it is neither found nor removed.
TEST(Lists, IdentityNotValue) {
    Counted a(7), twin(7);
    TIDoubleListImp<Counted> list;
    list.add(&a);
    EXPECT_EQ(list.find(&twin), nullptr);
    list.remove(&twin, false);
    EXPECT_EQ(list.count(), 1u);
}

TEST(Lists, RemoveDeletesOnlyWhenAsked) {
    Counted::alive = 0;
    TIDoubleListImp<Counted> list;
    auto* kept = new Counted(1);
    auto* gone = new Counted(2);
    list.add(kept);
    list.add(gone);
    // Removing with true deletes the item, dropping the live count to 1; false leaves the count as
    // it was.
    list.remove(gone, true);
    EXPECT_EQ(Counted::alive, 1);
    list.remove(kept, false);
    EXPECT_EQ(Counted::alive, 1);
    EXPECT_TRUE(list.empty());
    delete kept;
    EXPECT_EQ(Counted::alive, 0);
}

TEST(Lists, QueueIsFirstInFirstOut) {
    Counted a(1), b(2), c(3);
    TIQueueAsDoubleList<Counted> q;
    // Popping an empty queue gives null.
    EXPECT_EQ(q.pop(), nullptr);
    q.push(&a);
    q.push(&b);
    EXPECT_EQ(q.pop(), &a);
    q.push(&c);
    EXPECT_EQ(q.pop(), &b);
    EXPECT_EQ(q.pop(), &c);
    EXPECT_TRUE(q.empty());
}

TEST(Lists, StackPopsTheNewestNodeEvenWhenTheItemSitsTwice) {
    Counted x(1), y(2);
    TIStackAsList<Counted> s;
    EXPECT_EQ(s.top(), nullptr);
    EXPECT_EQ(s.pop(), nullptr);
    s.push(&x);
    s.push(&y);
    s.push(&x);
    EXPECT_EQ(s.top(), &x);
    // The newest node goes first, and iteration then lists the rest oldest first: x then y.
    EXPECT_EQ(s.pop(), &x);
    EXPECT_EQ(values(s), (std::vector<int>{1, 2}));
    EXPECT_EQ(s.pop(), &y);
    EXPECT_EQ(s.pop(), &x);
    EXPECT_TRUE(s.empty());
}

TEST(Lists, IteratorSurvivesRemovingTheCurrentNode) {
    Counted a(1), b(2), c(3);
    TISDoubleListImp<Counted> list;
    list.add(&a);
    list.add(&b);
    list.add(&c);
    for (TIDoubleListIteratorImp<Counted> it(list); it;) {
        // The postfix step returns the current item after moving on, so unlinking that item leaves
        // the iterator on its successor.
        Counted* cur = it++;  // take the successor first
        if (cur->value != 2) list.remove(cur, false);
    }
    EXPECT_EQ(values(list), (std::vector<int>{2}));
}

}  // namespace
}  // namespace kes
