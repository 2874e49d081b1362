// Items and the lists that own them.
#include "GIFList.h"

#include <algorithm>
#include <stdexcept>

#include "GIFImage.h"

TGIFItem::TGIFItem(TGIFImage* GIFImage)
    : FImage(GIFImage)
{
}

void TGIFItem::Warning(const void* Sender, int Severity, const std::string& Message)
{
    if (FImage)
        FImage->Warning(Sender, Severity, Message);
}

TGIFList::TGIFList(TGIFImage* Image)
    : FImage(Image)
{
}

TGIFList::~TGIFList()
{
    Clear();
}

int TGIFList::Add(TGIFItem* Item)
{
    FItems.push_back(Item);
    return Count() - 1;
}

void TGIFList::Insert(int Index, TGIFItem* Item)
{
    if (Index < 0 || Index > Count())
        throw std::out_of_range("List index out of bounds");
    FItems.insert(FItems.begin() + Index, Item);
}

// The item leaves the list before it is freed, so its own destructor finds nothing to remove.
void TGIFList::Delete(int Index)
{
    TGIFItem* Item = FItems.at(size_t(Index));
    FItems.erase(FItems.begin() + Index);
    delete Item;
}

// The items leave the list before any is freed: each destructor's own Remove then finds an empty
// list at once. Deleting item 0 until empty searched and shifted the rest for every item, so
// freeing (and every load, which frees what was loaded before) took time quadratic in the count.
void TGIFList::Clear()
{
    std::vector<TGIFItem*> Items;
    Items.swap(FItems);
    for (TGIFItem* Item : Items)
        delete Item;
}

int TGIFList::Remove(TGIFItem* Item)
{
    const int Index = IndexOf(Item);
    if (Index >= 0)
        FItems.erase(FItems.begin() + Index);
    return Index;
}

int TGIFList::IndexOf(const TGIFItem* Item) const
{
    const auto It = std::find(FItems.begin(), FItems.end(), Item);
    return It == FItems.end() ? -1 : int(It - FItems.begin());
}

void TGIFList::Warning(const void* Sender, int Severity, const std::string& Message)
{
    if (FImage)
        FImage->Warning(Sender, Severity, Message);
}

TGIFSubImage* TGIFImageList::SubImages(int Index) const
{
    return static_cast<TGIFSubImage*>(Items(Index));
}

TGIFExtension* TGIFExtensionList::Extensions(int Index) const
{
    return static_cast<TGIFExtension*>(Items(Index));
}
