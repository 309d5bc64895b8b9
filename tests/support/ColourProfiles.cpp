/*
 * Builds ICC profiles in memory with Little CMS and uses the same library to convert and compare
 * colours. Profile, transform and curve handles sit in owners that release them with the matching
 * library call, and a null handle becomes a runtime_error. The conversions keep no state between
 * calls: one opens its profiles, makes a transform, runs a single pixel through it and frees
 * everything on return. The profile makers end in saved(), so callers get plain bytes and no
 * handle.
 */
#include "support/ColourProfiles.hpp"

#include <lcms2.h>

#include <memory>
#include <stdexcept>

namespace tessary::ColourProfiles {
namespace {

struct CloseProfile {
    void operator()(void* profile) const noexcept { cmsCloseProfile(profile); }
};
using Profile = std::unique_ptr<void, CloseProfile>;

struct DeleteTransform {
    void operator()(void* transform) const noexcept { cmsDeleteTransform(transform); }
};
using Transform = std::unique_ptr<void, DeleteTransform>;

struct FreeCurve {
    void operator()(cmsToneCurve* curve) const noexcept { cmsFreeToneCurve(curve); }
};

Profile checked(cmsHPROFILE profile) {
    if (profile == nullptr) throw std::runtime_error("could not make a colour profile");
    return Profile(profile);
}

// Saves twice: with a null buffer the library just reports the size it needs, and the second call
// fills a buffer of that size.
Bytes saved(const Profile& profile) {
    cmsUInt32Number size = 0;
    if (!cmsSaveProfileToMem(profile.get(), nullptr, &size)) throw std::runtime_error("could not size a profile");
    Bytes bytes(size);
    if (!cmsSaveProfileToMem(profile.get(), bytes.data(), &size)) throw std::runtime_error("could not save a profile");
    return bytes;
}

Bytes rgbProfile(const cmsCIExyYTRIPLE& primaries, cmsToneCurve* curve) {
    // Owned before the null check and the library calls, so the curve is freed even when making or
    // saving the profile throws.
    const std::unique_ptr<cmsToneCurve, FreeCurve> owned(curve);
    if (curve == nullptr) throw std::runtime_error("could not make a tone curve");
    const cmsCIExyY d65{0.3127, 0.3290, 1.0};
    cmsToneCurve* curves[3] = {curve, curve, curve};
    return saved(checked(cmsCreateRGBProfile(&d65, &primaries, curves)));
}

Profile opened(ByteView bytes) {
    return checked(cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size())));
}

Transform transform(const Profile& from, cmsUInt32Number fromType, const Profile& to, cmsUInt32Number toType) {
    cmsHTRANSFORM made = cmsCreateTransform(from.get(), fromType, to.get(), toType, INTENT_RELATIVE_COLORIMETRIC, 0);
    if (made == nullptr) throw std::runtime_error("could not make a colour transform");
    return Transform(made);
}

cmsCIELab lab(const RGB& colour) {
    const Profile srgb = checked(cmsCreate_sRGBProfile());
    const Profile labProfile = checked(cmsCreateLab4Profile(nullptr));
    const Transform toLab = transform(srgb, TYPE_RGB_DBL, labProfile, TYPE_Lab_DBL);
    // The library's double formats take RGB from 0 to 1, so 255 becomes 1.0 and 51 becomes 0.2.
    const double in[3] = {colour[0] / 255.0, colour[1] / 255.0, colour[2] / 255.0};
    cmsCIELab out{};
    cmsDoTransform(toLab.get(), in, &out, 1);
    return out;
}

} // namespace

Bytes displayP3() {
    // In the library's order g, a, b, c, d for curve type 4: (aX + b)^g from X = d upwards, cX
    // below it. X = 1 gives (1/1.055 + 0.055/1.055)^2.4 = 1.
    const double srgbCurve[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    return rgbProfile({{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}},
                      cmsBuildParametricToneCurve(nullptr, 4, srgbCurve));
}

Bytes adobeRGB() {
    return rgbProfile({{0.640, 0.330, 1.0}, {0.210, 0.710, 1.0}, {0.150, 0.060, 1.0}},
                      cmsBuildGamma(nullptr, 563.0 / 256.0));
}

Bytes sRGB() { return saved(checked(cmsCreate_sRGBProfile())); }

RGB8 fromSRGB(ByteView profile, const RGB8& colour) {
    const Profile srgb = checked(cmsCreate_sRGBProfile());
    // The opened profile is a temporary that closes at the end of this statement; a finished
    // transform no longer needs its profiles.
    const Transform toProfile = transform(srgb, TYPE_RGB_8, opened(profile), TYPE_RGB_8);
    RGB8 out{};
    cmsDoTransform(toProfile.get(), colour.data(), out.data(), 1);
    return out;
}

RGB toSRGB(ByteView profile, const RGB& values) {
    const Profile srgb = checked(cmsCreate_sRGBProfile());
    const Transform toSRGBValues = transform(opened(profile), TYPE_RGB_DBL, srgb, TYPE_RGB_DBL);
    const double in[3] = {values[0] / 255.0, values[1] / 255.0, values[2] / 255.0};
    double out[3] = {};
    cmsDoTransform(toSRGBValues.get(), in, out, 1);
    return {out[0] * 255.0, out[1] * 255.0, out[2] * 255.0};
}

double deltaE2000(const RGB& first, const RGB& second) {
    const cmsCIELab a = lab(first);
    const cmsCIELab b = lab(second);
    // The three ones weight lightness, chroma and hue equally.
    return cmsCIE2000DeltaE(&a, &b, 1, 1, 1);
}

} // namespace tessary::ColourProfiles
