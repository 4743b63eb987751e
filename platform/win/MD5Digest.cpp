#include "win/MD5Digest.h"

#include <openssl/evp.h>

MD5Digest::MD5Digest() = default;

MD5Digest::~MD5Digest() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(m_context)); }

bool MD5Digest::IsAvailable() const { return EVP_md5() != nullptr; }

bool MD5Digest::Start()
{
    if (!m_context) m_context = EVP_MD_CTX_new();
    const EVP_MD* md5 = EVP_md5();
    if (!m_context || !md5) return false;
    m_started = EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(m_context), md5, nullptr) == 1;
    return m_started;
}

bool MD5Digest::Update(const void* data, size_t size)
{
    if (!m_started && !Start()) return false;
    return size == 0 || EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(m_context), data, size) == 1;
}

bool MD5Digest::Finish(unsigned char digest[DIGEST_SIZE])
{
    if (!m_started && !Start()) return false;
    unsigned int length = 0;
    bool ok = EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(m_context), digest, &length) == 1 && length == DIGEST_SIZE;
    m_started = false;
    return ok;
}
