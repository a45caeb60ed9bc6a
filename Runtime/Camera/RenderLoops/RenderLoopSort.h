#pragma once

// The render loops' sort: an introsort (median-of-three Hoare partitions, a heap sort past the
// depth limit, one insertion pass at the end) over plain arrays, with the loops' own orderings.
// The loops keep one sort so that equal keys come out alike in every loop.

#include <cstddef>
#include <utility>

namespace RenderLoopSort
{
template <class T, class Less>
void InsertionSort(T* first, T* last, const Less& less)
{
    for (T* i = first + 1; i < last; ++i)
    {
        const T value = *i;
        T* j = i;
        while (j > first && less(value, *(j - 1)))
        {
            *j = *(j - 1);
            --j;
        }
        *j = value;
    }
}

template <class T, class Less>
void SiftDown(T* heap, ptrdiff_t root, ptrdiff_t count, const Less& less)
{
    const T value = heap[root];
    for (;;)
    {
        ptrdiff_t child = 2 * root + 1;
        if (child >= count)
            break;
        if (child + 1 < count && less(heap[child], heap[child + 1]))
            ++child;
        if (!less(value, heap[child]))
            break;
        heap[root] = heap[child];
        root = child;
    }
    heap[root] = value;
}

template <class T, class Less>
void HeapSort(T* first, T* last, const Less& less)
{
    const ptrdiff_t count = last - first;
    for (ptrdiff_t i = count / 2 - 1; i >= 0; --i)
        SiftDown(first, i, count, less);
    for (ptrdiff_t end = count - 1; end > 0; --end)
    {
        std::swap(first[0], first[end]);
        SiftDown(first, 0, end, less);
    }
}

const ptrdiff_t kInsertionSortLimit = 16;

template <class T, class Less>
void IntroSortLoop(T* first, T* last, int depthLimit, const Less& less)
{
    while (last - first > kInsertionSortLimit)
    {
        if (depthLimit == 0)
        {
            HeapSort(first, last, less);
            return;
        }
        --depthLimit;
        // Median of first, middle and last moved to the front as the pivot.
        T* middle = first + (last - first) / 2;
        T* a = first + 1;
        T* c = last - 1;
        if (less(*a, *middle))
        {
            if (less(*middle, *c))
                std::swap(*first, *middle);
            else if (less(*a, *c))
                std::swap(*first, *c);
            else
                std::swap(*first, *a);
        }
        else if (less(*a, *c))
            std::swap(*first, *a);
        else if (less(*middle, *c))
            std::swap(*first, *c);
        else
            std::swap(*first, *middle);
        // Hoare partition around *first.
        T* left = first + 1;
        T* right = last;
        for (;;)
        {
            while (less(*left, *first))
                ++left;
            --right;
            while (less(*first, *right))
                --right;
            if (!(left < right))
                break;
            std::swap(*left, *right);
            ++left;
        }
        IntroSortLoop(left, last, depthLimit, less);
        last = left;
    }
}

template <class T, class Less>
void IntroSort(T* first, T* last, const Less& less)
{
    const ptrdiff_t count = last - first;
    if (count < 2)
        return;
    int log2 = 0;
    for (ptrdiff_t n = count; n > 1; n >>= 1)
        ++log2;
    IntroSortLoop(first, last, 2 * log2, less);
    InsertionSort(first, last, less);
}
} // namespace RenderLoopSort
