#ifndef LOGTALLY_BASE_PIECES_IN_ORDER_H_
#define LOGTALLY_BASE_PIECES_IN_ORDER_H_

// The pieces of one text, made on threads of their own and handed on in
// their order, for a file that takes longer to make than to write: its
// writer takes each piece as soon as it and all before it are made, while
// the threads go on with the next ones.

#include <cstddef>
#include <functional>
#include <string>

namespace logtally {

// Makes pieces 0 to `pieces` - 1, each by make(i, &text) into a text of its
// own, on up to `threads` threads, and hands them to take(i, text) one
// after the other in the calling thread, piece 0 first. At most `window`
// pieces are made ahead of the one taken, so that only so many are held at
// once; the text make is given is empty, but may be one taken before, with
// its room (a piece a thread is far cheaper than an allocation a piece
// where all threads allocate from one heap). When take returns false
// nothing more is taken: the pieces being made are finished and dropped,
// and no other is begun. Where the host gives no thread, each piece is
// made in the calling thread just before it is taken. Returns once every
// thread has ended.
void MakePiecesInOrder(size_t pieces, size_t threads, size_t window,
                       const std::function<void(size_t, std::string*)>& make,
                       const std::function<bool(size_t, const std::string&)>& take);

}  // namespace logtally

#endif  // LOGTALLY_BASE_PIECES_IN_ORDER_H_
