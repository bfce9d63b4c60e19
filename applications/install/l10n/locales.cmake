# The languages of the compiled-in translations: each has its Linguist
# source setup.<locale>.ts beside this file. The resources, the translator
# cache's locale table (libraries/base) and the tests take them from here.
set(KIV_LOCALES de_DE fr_FR ja_JP zh_CN)
# The same, separated by blanks, for the C++ sources.
list(JOIN KIV_LOCALES " " KIV_LOCALES_TEXT)
