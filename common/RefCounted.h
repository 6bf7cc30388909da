#pragma once
// A reference-counted base: the object goes with its last reference.

class TBaseRefCnt {
public:
    TBaseRefCnt() = default;
    virtual ~TBaseRefCnt() = default;
    TBaseRefCnt(const TBaseRefCnt&) = delete;
    TBaseRefCnt& operator=(const TBaseRefCnt&) = delete;

    TBaseRefCnt* Retain()
    {
        ++m_refCount;
        return this;
    }
    TBaseRefCnt* AddRef() { return Retain(); }
    // Destroys the object when the last reference goes.
    void Release()
    {
        if (--m_refCount == 0)
            delete this;
    }
    int RefCount() const { return m_refCount; }

private:
    int m_refCount = 1;  // one thread only: no atomics
};
