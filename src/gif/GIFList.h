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
    explicit TGIFItem(TGIFImage* gifImage);
    virtual ~TGIFItem() = default;
    TGIFItem(const TGIFItem&) = delete;
    TGIFItem& operator=(const TGIFItem&) = delete;

    virtual TGIFVersion GetVersion() const { return TGIFVersion::GIF87a; }
    virtual void Warning(const void* sender, int severity, const std::string& message);
    virtual void SaveToStream(TGIFStream& stream) = 0;
    virtual void LoadFromStream(TGIFStream& stream) = 0;
    // Written whole or not at all: a temporary file replaces the target when complete.
    void SaveToFile(const std::string& fileName);
    void LoadFromFile(const std::string& fileName);

    TGIFImage* Image() const { return FImage; }

protected:
    friend class TGIFImage;
    TGIFImage* FImage;  // not owned
};

class TGIFList {
public:
    explicit TGIFList(TGIFImage* image);
    virtual ~TGIFList();
    TGIFList(const TGIFList&) = delete;
    TGIFList& operator=(const TGIFList&) = delete;

    int Add(TGIFItem* item);  // appends, returns the index
    void Insert(int index, TGIFItem* item);
    void Delete(int index);      // takes the item out and frees it
    void Clear();                // empties the list, then frees the items in order
    int Remove(TGIFItem* item);  // takes it out without freeing; returns old index or -1
    int IndexOf(const TGIFItem* item) const;
    int Count() const { return int(FItems.size()); }
    TGIFItem* Items(int index) const { return FItems.at(size_t(index)); }

    virtual void Warning(const void* sender, int severity, const std::string& message);
    virtual void SaveToStream(TGIFStream& stream);

    TGIFImage* Image() const { return FImage; }

protected:
    friend class TGIFImage;
    std::vector<TGIFItem*> FItems;
    TGIFImage* FImage;
};

class TGIFImageList : public TGIFList {
public:
    using TGIFList::TGIFList;
    TGIFSubImage* SubImages(int index) const;
    void SaveToStream(TGIFStream& stream) override;  // adds progress reports
    void LoadFromStream(TGIFStream& stream, TGIFImage* parent);
};

class TGIFExtensionList : public TGIFList {
public:
    using TGIFList::TGIFList;
    TGIFExtension* Extensions(int index) const;
    void LoadFromStream(TGIFStream& stream, TGIFSubImage* parent);
};
