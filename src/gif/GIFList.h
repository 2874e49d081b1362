// Items (header, frame, extension, trailer) and the lists that own them.
//
// A list owns its items: Delete, Clear and destruction free them. An item that is destroyed
// first takes itself out of its list, so whoever created one may free it at any time.
#pragma once

#include <string>
#include <vector>

#include "GIFFormat.h"
#include "GIFTypes.h"

class TGIFImage;
class TGIFSubImage;
class TGIFExtension;

class TGIFItem {
public:
    explicit TGIFItem(TGIFImage* GIFImage);
    virtual ~TGIFItem() = default;
    TGIFItem(const TGIFItem&) = delete;
    TGIFItem& operator=(const TGIFItem&) = delete;

    virtual TGIFVersion GetVersion() const { return gv87a; }
    virtual void Warning(const void* Sender, int Severity, const std::string& Message);
    virtual void SaveToStream(TGIFStream& Stream) = 0;
    virtual void LoadFromStream(TGIFStream& Stream) = 0;
    // Written whole or not at all: a temporary file replaces the target when complete.
    void SaveToFile(const std::string& FileName);
    void LoadFromFile(const std::string& FileName);

    TGIFImage* Image() const { return FImage; }

protected:
    friend class TGIFImage;
    TGIFImage* FImage;  // not owned
};

class TGIFList {
public:
    explicit TGIFList(TGIFImage* Image);
    virtual ~TGIFList();
    TGIFList(const TGIFList&) = delete;
    TGIFList& operator=(const TGIFList&) = delete;

    int Add(TGIFItem* Item);  // appends, returns the index
    void Insert(int Index, TGIFItem* Item);
    void Delete(int Index);      // takes the item out and frees it
    void Clear();                // empties the list, then frees the items in order
    int Remove(TGIFItem* Item);  // takes it out without freeing; returns old index or -1
    int IndexOf(const TGIFItem* Item) const;
    int Count() const { return int(FItems.size()); }
    TGIFItem* Items(int Index) const { return FItems.at(size_t(Index)); }

    virtual void Warning(const void* Sender, int Severity, const std::string& Message);
    virtual void SaveToStream(TGIFStream& Stream);

    TGIFImage* Image() const { return FImage; }

protected:
    friend class TGIFImage;
    std::vector<TGIFItem*> FItems;
    TGIFImage* FImage;
};

class TGIFImageList : public TGIFList {
public:
    using TGIFList::TGIFList;
    TGIFSubImage* SubImages(int Index) const;
    void SaveToStream(TGIFStream& Stream) override;  // adds progress reports
    void LoadFromStream(TGIFStream& Stream, TGIFImage* Parent);
};

class TGIFExtensionList : public TGIFList {
public:
    using TGIFList::TGIFList;
    TGIFExtension* Extensions(int Index) const;
    void LoadFromStream(TGIFStream& Stream, TGIFSubImage* Parent);
};
