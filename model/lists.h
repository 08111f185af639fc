#pragma once
// The program's own singly linked lists of item pointers. A list owns its nodes only;
// items live elsewhere and are destroyed only when a caller asks for it at removal.
// Items compare by identity, never by value.
#include <cstddef>
#include <new>
#include <utility>

namespace kes {

template <class T>
struct InternalList {
    T* item = nullptr;
    InternalList* next = nullptr;
};

// Where a list's nodes come from: the free store, unless a list names other nodes.
struct PlainNodes {
    static void* take(std::size_t size) { return ::operator new(size); }
    static void give(void* p, std::size_t) noexcept { ::operator delete(p); }
};

template <class T, class Nodes = PlainNodes>
class TIDoubleListImp {
public:
    using Node = InternalList<T>;

    TIDoubleListImp() = default;
    TIDoubleListImp(const TIDoubleListImp&) = delete;
    TIDoubleListImp& operator=(const TIDoubleListImp&) = delete;
    TIDoubleListImp(TIDoubleListImp&& o) noexcept : head_(o.head_), tail_(o.tail_) { o.head_ = o.tail_ = nullptr; }
    TIDoubleListImp& operator=(TIDoubleListImp&& o) noexcept {
        if (this != &o) {
            clear();
            head_ = o.head_;
            tail_ = o.tail_;
            o.head_ = o.tail_ = nullptr;
        }
        return *this;
    }
    virtual ~TIDoubleListImp() { clear(); }

    // Puts a new node holding the item in front of the head.
    virtual void add(T* item) {
        head_ = make_node(item, head_);
        if (!tail_) tail_ = head_;
    }

    Node* head() const { return head_; }
    bool empty() const { return head_ == nullptr; }

    // The first node from the head holding the item.
    Node* find(const T* item) const {
        for (Node* n = head_; n; n = n->next)
            if (n->item == item) return n;
        return nullptr;
    }

    // With null: the last node. With an item: the node before the first node after the
    // head that holds it; the head itself is never found.
    Node* find_before(const T* item) const {
        if (!head_) return nullptr;
        if (item == nullptr) return tail_;
        for (Node* n = head_; n->next; n = n->next)
            if (n->next->item == item) return n;
        return nullptr;
    }

    // Links a new node behind the last one; an empty list gets it through add().
    void append(T* item) {
        if (tail_) tail_ = tail_->next = make_node(item, nullptr);
        else add(item);
    }

    // Unlinks the first node holding the item; destroys the item when asked.
    // An absent item leaves the list unchanged.
    void remove(T* item, bool delete_item) {
        Node* n = find(item);
        if (!n) return;
        unlink(n);
        if (delete_item) delete item;
    }

    // Unlinks this very node (not the first holding the same item) and releases it.
    void unlink(Node* n) {
        Node* prev = nullptr;
        if (n == head_) {
            head_ = n->next;
        } else {
            prev = head_;
            while (prev && prev->next != n) prev = prev->next;
            if (!prev) return;
            prev->next = n->next;
        }
        if (n == tail_) tail_ = prev;
        release_node(n);
    }

    // Unlinks, in one pass, every node whose item passes `drop`; destroys those items when asked.
    template <class Pred>
    void remove_if(Pred drop, bool delete_item) {
        Node* prev = nullptr;
        for (Node* n = head_; n;) {
            Node* next = n->next;
            if (!drop(n->item)) {
                prev = n;
                n = next;
                continue;
            }
            (prev ? prev->next : head_) = next;
            if (n == tail_) tail_ = prev;
            T* item = n->item;
            release_node(n);
            if (delete_item) delete item;
            n = next;
        }
    }

    // Releases every node; the items stay.
    void clear() {
        while (head_) {
            Node* n = head_;
            head_ = n->next;
            release_node(n);
        }
        tail_ = nullptr;
    }

    // Releases every node and destroys every item.
    void clear_and_delete() {
        while (head_) {
            Node* n = head_;
            head_ = n->next;
            T* item = n->item;
            release_node(n);
            delete item;
        }
        tail_ = nullptr;
    }

    std::size_t count() const {
        std::size_t c = 0;
        for (Node* n = head_; n; n = n->next) ++c;
        return c;
    }

    // Range-for over the items, head first.
    class iterator {
    public:
        explicit iterator(Node* n) : n_(n) {}
        T* operator*() const { return n_->item; }
        iterator& operator++() {
            n_ = n_->next;
            return *this;
        }
        bool operator==(const iterator& o) const { return n_ == o.n_; }
        bool operator!=(const iterator& o) const { return n_ != o.n_; }

    private:
        Node* n_;
    };
    iterator begin() const { return iterator(head_); }
    iterator end() const { return iterator(nullptr); }

protected:
    // Throws what the nodes' allocation throws; the list is then unchanged.
    static Node* make_node(T* item, Node* next) { return new (Nodes::take(sizeof(Node))) Node{item, next}; }
    static void release_node(Node* n) noexcept {
        n->~Node();
        Nodes::give(n, sizeof(Node));
    }

    Node* head_ = nullptr;
    Node* tail_ = nullptr;  // the last node, so that appending never walks the list
};

// add() appends: entries stay in the order of the calls.
template <class T, class Nodes = PlainNodes>
class TISDoubleListImp : public TIDoubleListImp<T, Nodes> {
public:
    void add(T* item) override {
        using Node = typename TIDoubleListImp<T, Nodes>::Node;
        Node* n = this->make_node(item, nullptr);
        if (this->tail_) this->tail_->next = n;
        else this->head_ = n;
        this->tail_ = n;
    }
    // Appends every item of the range in its order, finding the end once.
    template <class Range>
    void add_all(const Range& range) {
        using Node = typename TIDoubleListImp<T, Nodes>::Node;
        Node* last = this->find_before(nullptr);
        for (T* item : range) {
            Node* n = this->make_node(item, nullptr);
            if (last) last->next = n;
            else this->head_ = n;
            last = n;
        }
        this->tail_ = last;
    }
};

// First in, first out.
template <class T>
class TIQueueAsDoubleList : public TIDoubleListImp<T> {
public:
    void push(T* item) { this->append(item); }
    // The head's item, unlinked but not destroyed; null when empty.
    T* pop() {
        if (!this->head_) return nullptr;
        T* item = this->head_->item;
        this->unlink(this->head_);
        return item;
    }
    T* front() const { return this->head_ ? this->head_->item : nullptr; }
};

// The top is the last node.
template <class T>
class TIStackAsList : public TIDoubleListImp<T> {
public:
    void push(T* item) { this->append(item); }
    T* top() const {
        auto* last = this->find_before(nullptr);
        return last ? last->item : nullptr;
    }
    // Unlinks the newest node itself, so an item on the stack twice keeps its older
    // entry in place; the item is not destroyed. Null when empty.
    T* pop() {
        auto* last = this->find_before(nullptr);
        if (!last) return nullptr;
        T* item = last->item;
        this->unlink(last);
        return item;
    }
};

// Walks a list from its head. Take the successor before removing the current node.
template <class T>
class TIDoubleListIteratorImp {
public:
    explicit TIDoubleListIteratorImp(const TIDoubleListImp<T>& list) : list_(&list), cur_(list.head()) {}
    explicit operator bool() const { return cur_ != nullptr; }
    T* current() const { return cur_ ? cur_->item : nullptr; }
    // Returns the current item and advances.
    T* operator++(int) {
        T* item = current();
        if (cur_) cur_ = cur_->next;
        return item;
    }
    TIDoubleListIteratorImp& operator++() {
        if (cur_) cur_ = cur_->next;
        return *this;
    }
    void restart() { cur_ = list_->head(); }

private:
    const TIDoubleListImp<T>* list_;
    typename TIDoubleListImp<T>::Node* cur_;
};

template <class T>
using TISDoubleListIteratorImp = TIDoubleListIteratorImp<T>;

// The drawing's own chains (objects, points, symbol definitions) link their nodes by raw
// next pointers and own them through the chain; these two are the only places that
// allocate and release such a node.
template <class T, class... A>
T* new_chain_node(A&&... args) {
    return new T(std::forward<A>(args)...);
}
template <class T>
void delete_chain_node(T* node) {
    delete node;
}

}  // namespace kes
