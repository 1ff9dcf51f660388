// SHA-256 digests through the system's cryptographic provider.
#include "sys/Digest.h"

#include <wincrypt.h>

namespace {

// One hash in progress; the provider and the hash go with the object.
class Sha256 {
public:
    Sha256() : prov(0), hash(0)
    {
        // A verification context needs no key container. When it cannot be had, hash stays 0, so
        // every later Add and Done returns false without calling the provider.
        if (CryptAcquireContextA(&prov, 0, 0, PROV_RSA_AES, CRYPT_VERIFYCONTEXT))
            CryptCreateHash(prov, CALG_SHA_256, 0, 0, &hash);
    }
    ~Sha256()
    {
        if (hash)
            CryptDestroyHash(hash);
        if (prov)
            CryptReleaseContext(prov, 0);
    }
    bool Add(const void* data, DWORD len)
    {
        return hash && CryptHashData(hash, (const BYTE*)data, len, 0);
    }
    bool Done(unsigned char* out)
    {
        DWORD len = DIGEST_LEN;
        // len goes in as the buffer's size and comes back as the value's size; only exactly
        // DIGEST_LEN bytes count as a digest.
        return hash && CryptGetHashParam(hash, HP_HASHVAL, out, &len, 0) && len == DIGEST_LEN;
    }

private:
    HCRYPTPROV prov;
    HCRYPTHASH hash;
};

} // namespace

bool Digest(const void* data, unsigned len, unsigned char* out)
{
    Sha256 h;
    return h.Add(data, len) && h.Done(out);
}

bool DigestFile(HANDLE file, unsigned char* out)
{
    Sha256 h;
    unsigned char buf[4096];
    DWORD got = 0;
    for (;;) {
        if (!ReadFile(file, buf, sizeof(buf), &got, 0))
            return false;
        // A successful read of 0 bytes marks the file's end, so the digest covers every byte from
        // the starting position onward.
        if (!got)
            return h.Done(out);
        if (!h.Add(buf, got))
            return false;
    }
}
