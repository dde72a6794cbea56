/*
 * Orders a rectangle's edges and combines two rectangles, leaving the outcome in the object
 * called.
 */
#include "base/KSize.h"

#include <algorithm>

void CKRect::NormalizeRect() {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
}

bool CKRect::IntersectRect(const CKRect& a, const CKRect& b) {
    if (a.IsRectEmpty() || b.IsRectEmpty() ||
        !(a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)) {
        SetRectEmpty();
        return false;
    }
    SetRect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom));
    return true;
}

bool CKRect::UnionRect(const CKRect& a, const CKRect& b) {
    // Only two zero extents count as empty, so a line such as (5, 0, 5, 10) still widens the
    // union.
    const bool aEmpty = a.IsRectEmpty(), bEmpty = b.IsRectEmpty();
    if (aEmpty && bEmpty) {
        SetRectEmpty();
        return false;
    }
    if (aEmpty) {
        *this = b;
    } else if (bEmpty) {
        *this = a;
    } else {
        SetRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom));
    }
    return true;
}

// This object takes a's edges before b is read, so b must be a separate object.
bool CKRect::SubtractRect(const CKRect& a, const CKRect& b) {
    *this = a;
    const bool coversWidth = b.left <= a.left && b.right >= a.right;
    const bool coversHeight = b.top <= a.top && b.bottom >= a.bottom;
    if (coversWidth && coversHeight) {
        SetRectEmpty();
        return false;
    }
    // Only a b that overlaps a can cut anything off it.
    if (!(a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)) return true;
    // Taking (-5, 0, 4, 10) from (0, 0, 10, 10) moves left to 4. A full-height b strictly inside
    // the width, such as (3, 0, 6, 10), would leave two pieces, so a stays whole.
    if (coversHeight) {
        if (b.left <= a.left) {
            left = b.right;
        } else if (b.right >= a.right) {
            right = b.left;
        }
    } else if (coversWidth) {
        if (b.top <= a.top) {
            top = b.bottom;
        } else if (b.bottom >= a.bottom) {
            bottom = b.top;
        }
    }
    return true;
}
