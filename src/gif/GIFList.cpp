// Items and the lists that own them.
#include "GIFList.h"

#include <algorithm>
#include <stdexcept>

#include "GIFImage.h"

TGIFItem::TGIFItem(TGIFImage* gifImage)
    : FImage(gifImage)
{
}

void TGIFItem::Warning(const void* sender, int severity, const std::string& message)
{
    if (FImage)
        FImage->Warning(sender, severity, message);
}

TGIFList::TGIFList(TGIFImage* image)
    : FImage(image)
{
}

TGIFList::~TGIFList()
{
    Clear();
}

int TGIFList::Add(TGIFItem* item)
{
    FItems.push_back(item);
    return Count() - 1;
}

void TGIFList::Insert(int index, TGIFItem* item)
{
    if (index < 0 || index > Count())
        throw std::out_of_range("List index out of bounds");
    FItems.insert(FItems.begin() + index, item);
}

// The item leaves the list before it is freed, so its own destructor finds nothing to remove.
void TGIFList::Delete(int index)
{
    TGIFItem* item = FItems.at(size_t(index));
    FItems.erase(FItems.begin() + index);
    delete item;
}

// The items leave the list before any is freed: each destructor's own Remove then finds an empty
// list at once. Deleting item 0 until empty searched and shifted the rest for every item, so
// freeing (and every load, which frees what was loaded before) took time quadratic in the count.
void TGIFList::Clear()
{
    std::vector<TGIFItem*> items;
    items.swap(FItems);
    for (TGIFItem* item : items)
        delete item;
}

int TGIFList::Remove(TGIFItem* item)
{
    const int index = IndexOf(item);
    if (index >= 0)
        FItems.erase(FItems.begin() + index);
    return index;
}

int TGIFList::IndexOf(const TGIFItem* item) const
{
    const auto it = std::find(FItems.begin(), FItems.end(), item);
    return it == FItems.end() ? -1 : int(it - FItems.begin());
}

void TGIFList::Warning(const void* sender, int severity, const std::string& message)
{
    if (FImage)
        FImage->Warning(sender, severity, message);
}

TGIFSubImage* TGIFImageList::SubImages(int index) const
{
    return static_cast<TGIFSubImage*>(Items(index));
}

TGIFExtension* TGIFExtensionList::Extensions(int index) const
{
    return static_cast<TGIFExtension*>(Items(index));
}
