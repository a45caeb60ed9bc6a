#include "Runtime/Camera/ImageFilters.h"

void ImageFilters::Add(ImageFilters& filters, const ImageFilter& entry)
{
    (entry.opaque ? filters.afterOpaque : filters.final).push_back(entry);
}

namespace
{
void RemoveFrom(DynamicArray<ImageFilter>& list, const ImageFilter& entry)
{
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (list[i].behaviour == entry.behaviour && list[i].callback == entry.callback)
            continue;
        list[kept++] = list[i];
    }
    list.resize_uninitialized(kept);
}
}  // namespace

void ImageFilters::Remove(ImageFilters& filters, const ImageFilter& entry)
{
    RemoveFrom(filters.afterOpaque, entry);
    RemoveFrom(filters.final, entry);
}
