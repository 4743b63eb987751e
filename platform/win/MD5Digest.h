// MD5 digests for the class library's callers, over OpenSSL (in place of
// the platform's cryptography provider).
#pragma once

#include <cstddef>

class MD5Digest {
public:
    enum { DIGEST_SIZE = 16 };

    MD5Digest();
    ~MD5Digest();
    MD5Digest(const MD5Digest&) = delete;
    MD5Digest& operator=(const MD5Digest&) = delete;

    // False when the platform offers no MD5.
    bool IsAvailable() const;
    // Adds bytes; the first call starts a digest. False on failure.
    bool Update(const void* data, size_t size);
    // Writes the 16 bytes of the digest of all bytes added since the last
    // Finish (of none, when nothing was added) and starts over.
    bool Finish(unsigned char digest[DIGEST_SIZE]);
    // Drops a digest begun: the next Update starts a new one.
    void Reset() { m_started = false; }

private:
    bool Start();

    void* m_context = nullptr;  // EVP_MD_CTX
    bool m_started = false;
};
