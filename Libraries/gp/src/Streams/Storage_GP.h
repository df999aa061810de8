#pragma once

#include <cstdint>

class Stream_GP;

// A seekable run of bytes with an open mode and a state word. File, memory
// and resource storages derive from it; a Stream_GP sits on one of them.
//
// Reading and writing work in the states open and end-of-data only. After a
// short transfer or a failed seek the storage stays in the error state, and
// every transfer does nothing, until a seek succeeds or it is opened anew.
class Storage_GP
{
public:
    // State word.
    static constexpr std::uint32_t kStateClosed = 0;
    static constexpr std::uint32_t kStateOpen = 1;
    static constexpr std::uint32_t kStateEnd = 2;   // the last complete transfer reached the end
    static constexpr std::uint32_t kStateError = 3; // short transfer, failed seek/tell or failed open

    // Open modes.
    static constexpr std::uint32_t kModeClosed = 0;
    static constexpr std::uint32_t kModeRead = 1;
    static constexpr std::uint32_t kModeWrite = 2;
    static constexpr std::uint32_t kModeReadWrite = 3;

    // Seek origins.
    static constexpr int kSeekStart = 0;
    static constexpr int kSeekCurrent = 1;
    static constexpr int kSeekEnd = 2;

    Storage_GP() = default;
    virtual ~Storage_GP();
    Storage_GP(const Storage_GP&) = delete;
    Storage_GP& operator=(const Storage_GP&) = delete;

    // True in every state but closed. A storage whose open failed sits in
    // the error state and so counts as open until it is closed.
    virtual bool isOpen() const;
    virtual std::uint32_t read(void* data, std::uint32_t n) = 0;
    virtual std::uint32_t write(const void* data, std::uint32_t n) = 0;
    virtual std::int32_t tell() = 0;
    virtual void seek(std::int32_t offset, int origin) = 0;

    // Bytes between the position and the end of the data: 0 when the
    // storage cannot transfer (closed or in error), -1 when it cannot tell.
    // Readers check lengths and counts taken from the data against it.
    virtual std::int64_t getBytesLeft() = 0;

    std::uint32_t getMode() const { return mode; }
    std::uint32_t getState() const { return state; }

protected:
    bool canTransfer() const { return state == kStateOpen || state == kStateEnd; }

    std::uint32_t mode = kModeClosed;
    std::uint32_t state = kStateClosed;

private:
    // The stream refuses a stored length that overruns the data by putting
    // the storage into the error state without touching the data.
    friend class Stream_GP;
    void markError()
    {
        if (state != kStateClosed)
            state = kStateError;
    }
};
