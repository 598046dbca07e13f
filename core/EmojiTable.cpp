// The built-in emoji table: character, English name, search words. Rows run by theme; the
// order is the order the palette shows for an empty search and the tie-break of every search.
// Characters are written as escapes so that the source stays plain ASCII whatever an editor does
// to variation selectors and joiners; the comment after each row shows the character.

#include "core/EmojiTable.h"

namespace core::detail {

namespace {
constexpr EmojiRow kRows[] = {
    {"\U0001F600", "grinning face", "smile happy grin"},                    // 0 😀
    {"\U0001F603", "grinning face with big eyes", "smile happy joy"},       // 1 😃
    {"\U0001F604", "grinning face with smiling eyes", "smile joy"},         // 2 😄
    {"\U0001F601", "beaming face", "grin teeth"},                           // 3 😁
    {"\U0001F606", "grinning squinting face", "laugh happy"},               // 4 😆
    {"\U0001F605", "grinning face with sweat", "relief nervous"},           // 5 😅
    {"\U0001F923", "rolling on the floor laughing", "rofl lol hilarious"},  // 6 🤣
    {"\U0001F602", "face with tears of joy", "lol laugh funny"},            // 7 😂
    {"\U0001F642", "slightly smiling face", "smile content"},               // 8 🙂
    {"\U0001F643", "upside down face", "silly sarcasm"},                    // 9 🙃
    {"\U0001F609", "winking face", "wink flirt playful"},                   // 10 😉
    {"\U0001F60A", "smiling face with smiling eyes", "blush happy"},        // 11 😊
    {"\U0001F607", "smiling face with halo", "angel innocent blessed"},     // 12 😇
    {"\U0001F970", "smiling face with hearts", "adore crush affection"},    // 13 🥰
    {"\U0001F60D", "heart eyes", "crush infatuation"},                      // 14 😍
    {"\U0001F929", "star struck", "wow amazed excited"},                    // 15 🤩
    {"\U0001F618", "face blowing a kiss", "mwah flirt"},                    // 16 😘
    {"\U0001F617", "kissing face", "kiss pucker"},                          // 17 😗
    {"\U0001F61A", "kissing face with closed eyes", "smooch"},              // 18 😚
    {"\U0001F60B", "face savoring food", "yum delicious tasty"},            // 19 😋
    {"\U0001F61B", "face with tongue", "tease cheeky"},                     // 20 😛
    {"\U0001F61C", "winking face with tongue", "joke silly"},               // 21 😜
    {"\U0001F92A", "zany face", "crazy goofy"},                             // 22 🤪
    {"\U0001F61D", "squinting face with tongue", "playful"},                // 23 😝
    {"\U0001F911", "money mouth face", "rich dollar"},                      // 24 🤑
    {"\U0001F917", "hugging face", "hug warm"},                             // 25 🤗
    {"\U0001F92D", "face with hand over mouth", "oops giggle"},             // 26 🤭
    {"\U0001F92B", "shushing face", "quiet secret"},                        // 27 🤫
    {"\U0001F914", "thinking face", "hmm think ponder"},                    // 28 🤔
    {"\U0001F910", "zipper mouth face", "sealed"},                          // 29 🤐
    {"\U0001F928", "face with raised eyebrow", "skeptic suspicious"},       // 30 🤨
    {"\U0001F610", "neutral face", "meh indifferent"},                      // 31 😐
    {"\U0001F611", "expressionless face", "blank deadpan"},                 // 32 😑
    {"\U0001F636", "face without mouth", "speechless"},                     // 33 😶
    {"\U0001F60F", "smirking face", "smug sly"},                            // 34 😏
    {"\U0001F612", "unamused face", "bored annoyed"},                       // 35 😒
    {"\U0001F644", "face with rolling eyes", "eyeroll"},                    // 36 🙄
    {"\U0001F62C", "grimacing face", "awkward cringe"},                     // 37 😬
    {"\U0001F614", "pensive face", "sad thoughtful"},                       // 38 😔
    {"\U0001F62A", "sleepy face", "tired drowsy"},                          // 39 😪
    {"\U0001F924", "drooling face", "drool"},                               // 40 🤤
    {"\U0001F634", "sleeping face", "sleep zzz tired"},                     // 41 😴
    {"\U0001F60C", "relieved face", "calm relaxed"},                        // 42 😌
    {"\U0001F637", "face with medical mask", "sick covid doctor"},          // 43 😷
    {"\U0001F912", "face with thermometer", "fever ill"},                   // 44 🤒
    {"\U0001F915", "face with head bandage", "hurt injury"},                // 45 🤕
    {"\U0001F922", "nauseated face", "nausea sick"},                        // 46 🤢
    {"\U0001F92E", "face vomiting", "puke sick gross"},                     // 47 🤮
    {"\U0001F927", "sneezing face", "sneeze allergy"},                      // 48 🤧
    {"\U0001F975", "hot face", "heat sweating"},                            // 49 🥵
    {"\U0001F976", "cold face", "freezing frozen"},                         // 50 🥶
    {"\U0001F635", "dizzy face", "dazed"},                                  // 51 😵
    {"\U0001F92F", "exploding head", "mindblown shocked wow"},              // 52 🤯
    {"\U0001F920", "cowboy hat face", "western yeehaw"},                    // 53 🤠
    {"\U0001F973", "partying face", "party celebrate birthday"},            // 54 🥳
    {"\U0001F60E", "smiling face with sunglasses", "cool chill"},           // 55 😎
    {"\U0001F913", "nerd face", "geek smart"},                              // 56 🤓
    {"\U0001F9D0", "face with monocle", "inspect"},                         // 57 🧐
    {"\U0001F615", "confused face", "puzzled"},                             // 58 😕
    {"\U0001F61F", "worried face", "worry concern"},                        // 59 😟
    {"\U0001F641", "slightly frowning face", "frown"},                      // 60 🙁
    {"\U0001F62E", "face with open mouth", "surprise"},                     // 61 😮
    {"\U0001F62F", "hushed face", "stunned"},                               // 62 😯
    {"\U0001F632", "astonished face", "shock gasp"},                        // 63 😲
    {"\U0001F633", "flushed face", "embarrassed"},                          // 64 😳
    {"\U0001F97A", "pleading face", "please puppy"},                        // 65 🥺
    {"\U0001F626", "frowning face with open mouth", ""},                    // 66 😦
    {"\U0001F627", "anguished face", "anguish"},                            // 67 😧
    {"\U0001F628", "fearful face", "scared afraid"},                        // 68 😨
    {"\U0001F630", "anxious face with sweat", "nervous"},                   // 69 😰
    {"\U0001F625", "sad but relieved face", "phew"},                        // 70 😥
    {"\U0001F622", "crying face", "cry tear sad"},                          // 71 😢
    {"\U0001F62D", "loudly crying face", "sob tears"},                      // 72 😭
    {"\U0001F631", "face screaming in fear", "scream horror scared"},       // 73 😱
    {"\U0001F616", "confounded face", "frustrated"},                        // 74 😖
    {"\U0001F623", "persevering face", "struggle"},                         // 75 😣
    {"\U0001F61E", "disappointed face", "letdown"},                         // 76 😞
    {"\U0001F613", "downcast face with sweat", "stress"},                   // 77 😓
    {"\U0001F629", "weary face", "exhausted drained"},                      // 78 😩
    {"\U0001F62B", "tired face", "done"},                                   // 79 😫
    {"\U0001F971", "yawning face", "yawn bored"},                           // 80 🥱
    {"\U0001F624", "face with steam from nose", "triumph"},                 // 81 😤
    {"\U0001F621", "pouting face", "angry mad rage red"},                   // 82 😡
    {"\U0001F620", "angry face", "grumpy annoyed"},                         // 83 😠
    {"\U0001F92C", "face with symbols on mouth", "swearing cursing"},       // 84 🤬
    {"\U0001F608", "smiling face with horns", "devil evil naughty"},        // 85 😈
    {"\U0001F47F", "angry face with horns", "imp"},                         // 86 👿
    {"\U0001F480", "skull", "dead death danger"},                           // 87 💀
    {"\U0001F4A9", "pile of poo", "poop"},                                  // 88 💩
    {"\U0001F921", "clown face", "circus funny"},                           // 89 🤡
    {"\U0001F47B", "ghost", "boo halloween spooky"},                        // 90 👻
    {"\U0001F47D", "alien", "ufo space"},                                   // 91 👽
    {"\U0001F916", "robot", "bot ai machine"},                              // 92 🤖
    {"\U0001F383", "jack o lantern", "pumpkin halloween october"},          // 93 🎃
    {"\u2764\uFE0F", "red heart", "love"},                                  // 94 ❤️
    {"\U0001F9E1", "orange heart", "care"},                                 // 95 🧡
    {"\U0001F49B", "yellow heart", "friendship happy"},                     // 96 💛
    {"\U0001F49A", "green heart", "nature"},                                // 97 💚
    {"\U0001F499", "blue heart", "trust loyal"},                            // 98 💙
    {"\U0001F49C", "purple heart", "kindness"},                             // 99 💜
    {"\U0001F5A4", "black heart", "dark"},                                  // 100 🖤
    {"\U0001F90D", "white heart", "pure"},                                  // 101 🤍
    {"\U0001F90E", "brown heart", ""},                                      // 102 🤎
    {"\U0001F494", "broken heart", "heartbreak sad"},                       // 103 💔
    {"\u2763\uFE0F", "heart exclamation", ""},                              // 104 ❣️
    {"\U0001F495", "two hearts", "affection romance"},                      // 105 💕
    {"\U0001F49E", "revolving hearts", ""},                                 // 106 💞
    {"\U0001F493", "beating heart", "pulse"},                               // 107 💓
    {"\U0001F497", "growing heart", ""},                                    // 108 💗
    {"\U0001F496", "sparkling heart", ""},                                  // 109 💖
    {"\U0001F498", "heart with arrow", "cupid valentine"},                  // 110 💘
    {"\U0001F49D", "heart with ribbon", "gift valentine"},                  // 111 💝
    {"\U0001F4AF", "hundred points", "100 perfect score"},                  // 112 💯
    {"\U0001F4A2", "anger symbol", "annoyed angry"},                        // 113 💢
    {"\U0001F4A5", "collision", "boom crash bang"},                         // 114 💥
    {"\U0001F4AB", "dizzy", "stars"},                                       // 115 💫
    {"\U0001F4A6", "sweat droplets", "splash water wet"},                   // 116 💦
    {"\U0001F4A8", "dashing away", "fast wind"},                            // 117 💨
    {"\U0001F573\uFE0F", "hole", ""},                                       // 118 🕳️
    {"\U0001F4AC", "speech balloon", "chat comment message talk"},          // 119 💬
    {"\U0001F4AD", "thought balloon", "thinking dream idea"},               // 120 💭
    {"\U0001F525", "fire", "hot flame lit burn"},                           // 121 🔥
    {"\u2B50", "star", "favorite"},                                         // 122 ⭐
    {"\U0001F31F", "glowing star", "sparkle shine"},                        // 123 🌟
    {"\u2728", "sparkles", "magic new shiny glitter"},                      // 124 ✨
    {"\u26A1", "high voltage", "lightning electric zap power"},             // 125 ⚡
    {"\u2600\uFE0F", "sun", "sunny weather bright summer"},                 // 126 ☀️
    {"\U0001F319", "crescent moon", "night sleep"},                         // 127 🌙
    {"\u26C5", "sun behind cloud", "partly cloudy weather"},                // 128 ⛅
    {"\u2601\uFE0F", "cloud", "weather overcast"},                          // 129 ☁️
    {"\U0001F308", "rainbow", "pride colorful"},                            // 130 🌈
    {"\u2744\uFE0F", "snowflake", "snow winter cold"},                      // 131 ❄️
    {"\u26C4", "snowman", "winter frosty"},                                 // 132 ⛄
    {"\U0001F30A", "water wave", "ocean sea surf"},                         // 133 🌊
    {"\U0001F4A7", "droplet", "water drop"},                                // 134 💧
    {"\U0001F44D", "thumbs up", "like yes approve ok"},                     // 135 👍
    {"\U0001F44E", "thumbs down", "dislike no bad"},                        // 136 👎
    {"\U0001F44C", "ok hand", "perfect okay fine"},                         // 137 👌
    {"\U0001F90C", "pinched fingers", "italian gesture"},                   // 138 🤌
    {"\U0001F90F", "pinching hand", "small tiny"},                          // 139 🤏
    {"\u270C\uFE0F", "victory hand", "peace two"},                          // 140 ✌️
    {"\U0001F91E", "crossed fingers", "luck hope wish"},                    // 141 🤞
    {"\U0001F91F", "love you gesture", "ily rock"},                         // 142 🤟
    {"\U0001F918", "sign of the horns", "rock metal"},                      // 143 🤘
    {"\U0001F919", "call me hand", "shaka"},                                // 144 🤙
    {"\U0001F448", "backhand pointing left", "previous"},                   // 145 👈
    {"\U0001F449", "backhand pointing right", "next"},                      // 146 👉
    {"\U0001F446", "backhand pointing up", "above"},                        // 147 👆
    {"\U0001F447", "backhand pointing down", "below"},                      // 148 👇
    {"\u261D\uFE0F", "index pointing up", "attention first"},               // 149 ☝️
    {"\u270B", "raised hand", "stop highfive"},                             // 150 ✋
    {"\U0001F91A", "raised back of hand", ""},                              // 151 🤚
    {"\U0001F590\uFE0F", "hand with fingers splayed", ""},                  // 152 🖐️
    {"\U0001F596", "vulcan salute", "spock trek"},                          // 153 🖖
    {"\U0001F44B", "waving hand", "wave hello bye hi"},                     // 154 👋
    {"\U0001F91D", "handshake", "deal agreement partner"},                  // 155 🤝
    {"\U0001F44F", "clapping hands", "clap applause bravo congrats"},       // 156 👏
    {"\U0001F64C", "raising hands", "hooray celebrate praise"},             // 157 🙌
    {"\U0001F450", "open hands", ""},                                       // 158 👐
    {"\U0001F932", "palms up together", "prayer"},                          // 159 🤲
    {"\U0001F64F", "folded hands", "please thanks pray"},                   // 160 🙏
    {"\u270D\uFE0F", "writing hand", "write pen"},                          // 161 ✍️
    {"\U0001F4AA", "flexed biceps", "strong muscle gym"},                   // 162 💪
    {"\U0001F9BE", "mechanical arm", "prosthetic"},                         // 163 🦾
    {"\U0001F440", "eyes", "look watching see"},                            // 164 👀
    {"\U0001F441\uFE0F", "eye", "see vision"},                              // 165 👁️
    {"\U0001F9E0", "brain", "smart mind think"},                            // 166 🧠
    {"\U0001F476", "baby", "infant newborn"},                               // 167 👶
    {"\U0001F9D2", "child", "kid young"},                                   // 168 🧒
    {"\U0001F466", "boy", ""},                                              // 169 👦
    {"\U0001F467", "girl", ""},                                             // 170 👧
    {"\U0001F9D1", "person", "human adult"},                                // 171 🧑
    {"\U0001F468", "man", "male"},                                          // 172 👨
    {"\U0001F469", "woman", "female"},                                      // 173 👩
    {"\U0001F9D4", "person beard", "bearded"},                              // 174 🧔
    {"\U0001F474", "old man", "grandpa"},                                   // 175 👴
    {"\U0001F475", "old woman", "grandma"},                                 // 176 👵
    {"\U0001F46E", "police officer", "cop law"},                            // 177 👮
    {"\U0001F575\uFE0F", "detective", "spy sleuth"},                        // 178 🕵️
    {"\U0001F477", "construction worker", "builder"},                       // 179 👷
    {"\U0001F934", "prince", "royal"},                                      // 180 🤴
    {"\U0001F478", "princess", "royal"},                                    // 181 👸
    {"\U0001F9B8", "superhero", "hero power"},                              // 182 🦸
    {"\U0001F9B9", "supervillain", "villain evil"},                         // 183 🦹
    {"\U0001F385", "santa claus", "christmas xmas gift"},                   // 184 🎅
    {"\U0001F936", "mrs claus", "christmas"},                               // 185 🤶
    {"\U0001F47C", "baby angel", "cherub"},                                 // 186 👼
    {"\U0001F930", "pregnant woman", "expecting"},                          // 187 🤰
    {"\U0001F64B", "person raising hand", "question"},                      // 188 🙋
    {"\U0001F926", "person facepalming", "facepalm"},                       // 189 🤦
    {"\U0001F937", "person shrugging", "shrug idk"},                        // 190 🤷
    {"\U0001F483", "woman dancing", "dance salsa"},                         // 191 💃
    {"\U0001F57A", "man dancing", "dance disco"},                           // 192 🕺
    {"\U0001F6B6", "person walking", "walk stroll"},                        // 193 🚶
    {"\U0001F3C3", "person running", "run jog"},                            // 194 🏃
    {"\U0001F436", "dog face", "puppy pet woof"},                           // 195 🐶
    {"\U0001F431", "cat face", "kitten pet"},                               // 196 🐱
    {"\U0001F42D", "mouse face", "rodent"},                                 // 197 🐭
    {"\U0001F439", "hamster", "pet rodent"},                                // 198 🐹
    {"\U0001F430", "rabbit face", "bunny easter pet"},                      // 199 🐰
    {"\U0001F98A", "fox", "clever"},                                        // 200 🦊
    {"\U0001F43B", "bear", "teddy grizzly"},                                // 201 🐻
    {"\U0001F43C", "panda", "bamboo"},                                      // 202 🐼
    {"\U0001F428", "koala", "australia"},                                   // 203 🐨
    {"\U0001F42F", "tiger face", "wild"},                                   // 204 🐯
    {"\U0001F981", "lion", "king leo"},                                     // 205 🦁
    {"\U0001F42E", "cow face", "moo farm"},                                 // 206 🐮
    {"\U0001F437", "pig face", "oink farm"},                                // 207 🐷
    {"\U0001F438", "frog", "toad croak"},                                   // 208 🐸
    {"\U0001F435", "monkey face", "ape"},                                   // 209 🐵
    {"\U0001F414", "chicken", "hen farm"},                                  // 210 🐔
    {"\U0001F427", "penguin", "linux tux"},                                 // 211 🐧
    {"\U0001F426", "bird", "tweet fly"},                                    // 212 🐦
    {"\U0001F986", "duck", "quack pond"},                                   // 213 🦆
    {"\U0001F985", "eagle", "america"},                                     // 214 🦅
    {"\U0001F989", "owl", "wise night bird"},                               // 215 🦉
    {"\U0001F434", "horse face", "pony"},                                   // 216 🐴
    {"\U0001F984", "unicorn", "magic fantasy rainbow"},                     // 217 🦄
    {"\U0001F41D", "honeybee", "bee honey insect"},                         // 218 🐝
    {"\U0001F41B", "bug", "caterpillar"},                                   // 219 🐛
    {"\U0001F98B", "butterfly", "insect"},                                  // 220 🦋
    {"\U0001F40C", "snail", "slow shell"},                                  // 221 🐌
    {"\U0001F41E", "lady beetle", "ladybug"},                               // 222 🐞
    {"\U0001F422", "turtle", "tortoise slow shell"},                        // 223 🐢
    {"\U0001F40D", "snake", "python"},                                      // 224 🐍
    {"\U0001F419", "octopus", "tentacles"},                                 // 225 🐙
    {"\U0001F991", "squid", "ink"},                                         // 226 🦑
    {"\U0001F980", "crab", "cancer"},                                       // 227 🦀
    {"\U0001F420", "tropical fish", "aquarium"},                            // 228 🐠
    {"\U0001F41F", "fish", ""},                                             // 229 🐟
    {"\U0001F42C", "dolphin", "flipper smart"},                             // 230 🐬
    {"\U0001F433", "spouting whale", "ocean"},                              // 231 🐳
    {"\U0001F988", "shark", "jaws fin"},                                    // 232 🦈
    {"\U0001F40A", "crocodile", "alligator"},                               // 233 🐊
    {"\U0001F418", "elephant", "trunk"},                                    // 234 🐘
    {"\U0001F992", "giraffe", "tall"},                                      // 235 🦒
    {"\U0001F42B", "camel", "desert"},                                      // 236 🐫
    {"\U0001F410", "goat", ""},                                             // 237 🐐
    {"\U0001F413", "rooster", ""},                                          // 238 🐓
    {"\U0001F983", "turkey", "thanksgiving gobble"},                        // 239 🦃
    {"\U0001F335", "cactus", "desert succulent"},                           // 240 🌵
    {"\U0001F384", "christmas tree", "xmas holiday"},                       // 241 🎄
    {"\U0001F332", "evergreen tree", "pine forest"},                        // 242 🌲
    {"\U0001F333", "deciduous tree", "oak forest"},                         // 243 🌳
    {"\U0001F334", "palm tree", "tropical beach island"},                   // 244 🌴
    {"\U0001F331", "seedling", "sprout plant grow"},                        // 245 🌱
    {"\U0001F33F", "herb", "leaf green"},                                   // 246 🌿
    {"\U0001F340", "four leaf clover", "lucky irish shamrock"},             // 247 🍀
    {"\U0001F341", "maple leaf", "canada autumn fall"},                     // 248 🍁
    {"\U0001F342", "fallen leaf", "autumn fall"},                           // 249 🍂
    {"\U0001F337", "tulip", "flower spring"},                               // 250 🌷
    {"\U0001F339", "rose", "flower romance"},                               // 251 🌹
    {"\U0001F338", "cherry blossom", "sakura spring japan"},                // 252 🌸
    {"\U0001F33A", "hibiscus", "flower"},                                   // 253 🌺
    {"\U0001F33B", "sunflower", "flower"},                                  // 254 🌻
    {"\U0001F33C", "blossom", "flower"},                                    // 255 🌼
    {"\U0001F490", "bouquet", "flowers"},                                   // 256 💐
    {"\U0001F34E", "red apple", "fruit"},                                   // 257 🍎
    {"\U0001F34F", "green apple", "fruit"},                                 // 258 🍏
    {"\U0001F34A", "tangerine", "orange citrus"},                           // 259 🍊
    {"\U0001F34B", "lemon", "sour citrus"},                                 // 260 🍋
    {"\U0001F34C", "banana", "fruit yellow"},                               // 261 🍌
    {"\U0001F349", "watermelon", "summer"},                                 // 262 🍉
    {"\U0001F347", "grapes", "wine vineyard"},                              // 263 🍇
    {"\U0001F353", "strawberry", "berry"},                                  // 264 🍓
    {"\U0001FAD0", "blueberries", "berry"},                                 // 265 🫐
    {"\U0001F352", "cherries", "fruit"},                                    // 266 🍒
    {"\U0001F351", "peach", "fruit"},                                       // 267 🍑
    {"\U0001F96D", "mango", "fruit"},                                       // 268 🥭
    {"\U0001F34D", "pineapple", "fruit"},                                   // 269 🍍
    {"\U0001F965", "coconut", "tropical"},                                  // 270 🥥
    {"\U0001F95D", "kiwi", ""},                                             // 271 🥝
    {"\U0001F345", "tomato", ""},                                           // 272 🍅
    {"\U0001F951", "avocado", "guacamole"},                                 // 273 🥑
    {"\U0001F966", "broccoli", "vegetable"},                                // 274 🥦
    {"\U0001F955", "carrot", "vegetable"},                                  // 275 🥕
    {"\U0001F33D", "corn", "maize"},                                        // 276 🌽
    {"\U0001F336\uFE0F", "hot pepper", "chili spicy jalapeno"},             // 277 🌶️
    {"\U0001F954", "potato", ""},                                           // 278 🥔
    {"\U0001F35E", "bread", "toast loaf"},                                  // 279 🍞
    {"\U0001F950", "croissant", "breakfast"},                               // 280 🥐
    {"\U0001F956", "baguette", "french"},                                   // 281 🥖
    {"\U0001F9C0", "cheese", ""},                                           // 282 🧀
    {"\U0001F95A", "egg", "breakfast"},                                     // 283 🥚
    {"\U0001F373", "fried egg", "cooking breakfast"},                       // 284 🍳
    {"\U0001F95E", "pancakes", "breakfast"},                                // 285 🥞
    {"\U0001F9C7", "waffle", ""},                                           // 286 🧇
    {"\U0001F953", "bacon", ""},                                            // 287 🥓
    {"\U0001F354", "hamburger", "burger"},                                  // 288 🍔
    {"\U0001F35F", "french fries", "chips"},                                // 289 🍟
    {"\U0001F355", "pizza", "slice"},                                       // 290 🍕
    {"\U0001F32D", "hot dog", "sausage"},                                   // 291 🌭
    {"\U0001F96A", "sandwich", "lunch"},                                    // 292 🥪
    {"\U0001F32E", "taco", "mexican"},                                      // 293 🌮
    {"\U0001F32F", "burrito", "wrap"},                                      // 294 🌯
    {"\U0001F957", "green salad", "healthy"},                               // 295 🥗
    {"\U0001F35D", "spaghetti", "pasta"},                                   // 296 🍝
    {"\U0001F35C", "steaming bowl", "ramen noodles soup"},                  // 297 🍜
    {"\U0001F363", "sushi", "japanese"},                                    // 298 🍣
    {"\U0001F364", "fried shrimp", "tempura"},                              // 299 🍤
    {"\U0001F35A", "cooked rice", ""},                                      // 300 🍚
    {"\U0001F366", "soft ice cream", "dessert"},                            // 301 🍦
    {"\U0001F369", "doughnut", "donut"},                                    // 302 🍩
    {"\U0001F36A", "cookie", "biscuit"},                                    // 303 🍪
    {"\U0001F382", "birthday cake", "bday party celebration"},              // 304 🎂
    {"\U0001F370", "shortcake", "cake"},                                    // 305 🍰
    {"\U0001F9C1", "cupcake", "muffin"},                                    // 306 🧁
    {"\U0001F36B", "chocolate bar", "sweet"},                               // 307 🍫
    {"\U0001F36C", "candy", "sweet"},                                       // 308 🍬
    {"\U0001F36D", "lollipop", "sweet"},                                    // 309 🍭
    {"\U0001F37F", "popcorn", "movie"},                                     // 310 🍿
    {"\u2615", "hot beverage", "coffee tea espresso"},                      // 311 ☕
    {"\U0001F375", "teacup", ""},                                           // 312 🍵
    {"\U0001F9CB", "bubble tea", "boba"},                                   // 313 🧋
    {"\U0001F964", "cup with straw", "soda"},                               // 314 🥤
    {"\U0001F37A", "beer mug", "ale pub"},                                  // 315 🍺
    {"\U0001F37B", "clinking beer mugs", "cheers"},                         // 316 🍻
    {"\U0001F377", "wine glass", "merlot"},                                 // 317 🍷
    {"\U0001F378", "cocktail glass", "martini"},                            // 318 🍸
    {"\U0001F942", "clinking glasses", "toast cheers celebrate"},           // 319 🥂
    {"\U0001F37E", "bottle with popping cork", "champagne celebrate"},      // 320 🍾
    {"\u26BD", "soccer ball", "football"},                                  // 321 ⚽
    {"\U0001F3C0", "basketball", "nba"},                                    // 322 🏀
    {"\U0001F3C8", "american football", "nfl"},                             // 323 🏈
    {"\u26BE", "baseball", ""},                                             // 324 ⚾
    {"\U0001F3BE", "tennis", "racket"},                                     // 325 🎾
    {"\U0001F3D0", "volleyball", ""},                                       // 326 🏐
    {"\U0001F3D3", "ping pong", "table tennis"},                            // 327 🏓
    {"\U0001F3F8", "badminton", "shuttlecock"},                             // 328 🏸
    {"\U0001F945", "goal net", "soccer"},                                   // 329 🥅
    {"\u26F3", "flag in hole", "golf"},                                     // 330 ⛳
    {"\U0001F3AF", "bullseye", "target dart"},                              // 331 🎯
    {"\U0001F3B3", "bowling", ""},                                          // 332 🎳
    {"\U0001F3AE", "video game", "controller gaming"},                      // 333 🎮
    {"\U0001F579\uFE0F", "joystick", "gaming arcade"},                      // 334 🕹️
    {"\U0001F3B2", "die", "dice game"},                                     // 335 🎲
    {"\U0001F9E9", "puzzle piece", "jigsaw"},                               // 336 🧩
    {"\U0001F3A8", "artist palette", "art paint"},                          // 337 🎨
    {"\U0001F3AC", "clapper board", "film movie"},                          // 338 🎬
    {"\U0001F3A4", "microphone", "karaoke sing"},                           // 339 🎤
    {"\U0001F3A7", "headphone", "music headphones"},                        // 340 🎧
    {"\U0001F3B5", "musical note", "music"},                                // 341 🎵
    {"\U0001F3B6", "musical notes", "music song"},                          // 342 🎶
    {"\U0001F3B8", "guitar", "rock"},                                       // 343 🎸
    {"\U0001F3B9", "musical keyboard", "piano"},                            // 344 🎹
    {"\U0001F941", "drum", ""},                                             // 345 🥁
    {"\U0001F3BA", "trumpet", "jazz"},                                      // 346 🎺
    {"\U0001F3C6", "trophy", "win champion"},                               // 347 🏆
    {"\U0001F947", "gold medal", "first winner"},                           // 348 🥇
    {"\U0001F948", "silver medal", "second"},                               // 349 🥈
    {"\U0001F949", "bronze medal", "third"},                                // 350 🥉
    {"\U0001F396\uFE0F", "military medal", "honor"},                        // 351 🎖️
    {"\U0001F3C5", "sports medal", "award"},                                // 352 🏅
    {"\U0001F397\uFE0F", "reminder ribbon", "awareness"},                   // 353 🎗️
    {"\U0001F3AB", "ticket", "admission"},                                  // 354 🎫
    {"\U0001F381", "wrapped gift", "present birthday"},                     // 355 🎁
    {"\U0001F388", "balloon", "party"},                                     // 356 🎈
    {"\U0001F389", "party popper", "tada celebrate congrats"},              // 357 🎉
    {"\U0001F38A", "confetti ball", "party"},                               // 358 🎊
    {"\U0001FAA9", "mirror ball", "disco"},                                 // 359 🪩
    {"\U0001F697", "car", "auto drive"},                                    // 360 🚗
    {"\U0001F695", "taxi", "cab"},                                          // 361 🚕
    {"\U0001F699", "suv", ""},                                              // 362 🚙
    {"\U0001F68C", "bus", ""},                                              // 363 🚌
    {"\U0001F691", "ambulance", "emergency"},                               // 364 🚑
    {"\U0001F693", "police car", ""},                                       // 365 🚓
    {"\U0001F692", "fire engine", "firetruck"},                             // 366 🚒
    {"\U0001F69A", "delivery truck", "shipping"},                           // 367 🚚
    {"\U0001F6B2", "bicycle", "bike cycling"},                              // 368 🚲
    {"\U0001F6F4", "kick scooter", ""},                                     // 369 🛴
    {"\U0001F3CD\uFE0F", "motorcycle", "motorbike"},                        // 370 🏍️
    {"\u2708\uFE0F", "airplane", "flight travel plane"},                    // 371 ✈️
    {"\U0001F680", "rocket", "space launch startup"},                       // 372 🚀
    {"\U0001F6F8", "flying saucer", "ufo"},                                 // 373 🛸
    {"\U0001F681", "helicopter", ""},                                       // 374 🚁
    {"\u26F5", "sailboat", "sailing"},                                      // 375 ⛵
    {"\U0001F6A2", "ship", "cruise"},                                       // 376 🚢
    {"\U0001F682", "locomotive", "steam"},                                  // 377 🚂
    {"\U0001F686", "train", "rail"},                                        // 378 🚆
    {"\U0001F3E0", "house", "home"},                                        // 379 🏠
    {"\U0001F3E1", "house with garden", "home"},                            // 380 🏡
    {"\U0001F3E2", "office building", "work"},                              // 381 🏢
    {"\U0001F3EC", "department store", "shopping"},                         // 382 🏬
    {"\U0001F3E5", "hospital", "doctor"},                                   // 383 🏥
    {"\U0001F3E6", "bank", "money"},                                        // 384 🏦
    {"\U0001F3E8", "hotel", ""},                                            // 385 🏨
    {"\U0001F3EB", "school", "education"},                                  // 386 🏫
    {"\u26EA", "church", ""},                                               // 387 ⛪
    {"\U0001F5FD", "statue of liberty", "newyork"},                         // 388 🗽
    {"\U0001F5FC", "tokyo tower", "japan"},                                 // 389 🗼
    {"\U0001F30D", "globe europe africa", "earth world"},                   // 390 🌍
    {"\U0001F30E", "globe americas", "earth world"},                        // 391 🌎
    {"\U0001F5FA\uFE0F", "world map", "travel"},                            // 392 🗺️
    {"\u231A", "watch", "time clock"},                                      // 393 ⌚
    {"\U0001F4F1", "mobile phone", "cell smartphone"},                      // 394 📱
    {"\U0001F4BB", "laptop", "computer notebook"},                          // 395 💻
    {"\u2328\uFE0F", "keyboard", "typing"},                                 // 396 ⌨️
    {"\U0001F5A5\uFE0F", "desktop computer", "pc"},                         // 397 🖥️
    {"\U0001F5A8\uFE0F", "printer", "print"},                               // 398 🖨️
    {"\U0001F5B1\uFE0F", "computer mouse", "click"},                        // 399 🖱️
    {"\U0001F4BE", "floppy disk", "save"},                                  // 400 💾
    {"\U0001F4BF", "optical disk", "cd dvd"},                               // 401 💿
    {"\U0001F4F7", "camera", "photo"},                                      // 402 📷
    {"\U0001F4F8", "camera with flash", "photo"},                           // 403 📸
    {"\U0001F4F9", "video camera", "recording"},                            // 404 📹
    {"\U0001F3A5", "movie camera", "film"},                                 // 405 🎥
    {"\U0001F4DE", "telephone receiver", "phone call"},                     // 406 📞
    {"\U0001F4DF", "pager", "beeper"},                                      // 407 📟
    {"\U0001F4FA", "television", "tv"},                                     // 408 📺
    {"\U0001F4FB", "radio", ""},                                            // 409 📻
    {"\U0001F50B", "battery", "charge power"},                              // 410 🔋
    {"\U0001F50C", "electric plug", "power"},                               // 411 🔌
    {"\U0001F4A1", "light bulb", "idea"},                                   // 412 💡
    {"\U0001F526", "flashlight", "torch"},                                  // 413 🔦
    {"\U0001F4B0", "money bag", "rich cash"},                               // 414 💰
    {"\U0001F4B5", "dollar banknote", "cash money"},                        // 415 💵
    {"\U0001F4B3", "credit card", "payment"},                               // 416 💳
    {"\U0001F48E", "gem stone", "diamond jewel"},                           // 417 💎
    {"\u2696\uFE0F", "balance scale", "justice law"},                       // 418 ⚖️
    {"\U0001F527", "wrench", "tool fix"},                                   // 419 🔧
    {"\U0001F528", "hammer", "tool"},                                       // 420 🔨
    {"\U0001F6E0\uFE0F", "hammer and wrench", "tools"},                     // 421 🛠️
    {"\u2699\uFE0F", "gear", "settings cog"},                               // 422 ⚙️
    {"\U0001F9F2", "magnet", ""},                                           // 423 🧲
    {"\U0001F512", "locked", "lock secure private"},                        // 424 🔒
    {"\U0001F513", "unlocked", "open"},                                     // 425 🔓
    {"\U0001F511", "key", "password"},                                      // 426 🔑
    {"\U0001F5DD\uFE0F", "old key", ""},                                    // 427 🗝️
    {"\U0001F514", "bell", "notification"},                                 // 428 🔔
    {"\U0001F515", "bell with slash", "mute silent"},                       // 429 🔕
    {"\U0001F4E2", "loudspeaker", "announcement"},                          // 430 📢
    {"\U0001F4E3", "megaphone", ""},                                        // 431 📣
    {"\U0001F4CC", "pushpin", "pin"},                                       // 432 📌
    {"\U0001F4CD", "round pushpin", "location pin"},                        // 433 📍
    {"\U0001F4CE", "paperclip", "attach"},                                  // 434 📎
    {"\u2702\uFE0F", "scissors", "cut"},                                    // 435 ✂️
    {"\U0001F4DD", "memo", "note write"},                                   // 436 📝
    {"\u270F\uFE0F", "pencil", "edit"},                                     // 437 ✏️
    {"\U0001F58A\uFE0F", "pen", "sign"},                                    // 438 🖊️
    {"\U0001F4D6", "open book", "read"},                                    // 439 📖
    {"\U0001F4DA", "books", "library study"},                               // 440 📚
    {"\U0001F4C4", "page", "document"},                                     // 441 📄
    {"\U0001F4CB", "clipboard", "paste copy"},                              // 442 📋
    {"\U0001F4C6", "tear off calendar", "date"},                            // 443 📆
    {"\U0001F4C5", "calendar", "date schedule"},                            // 444 📅
    {"\U0001F4CA", "bar chart", "stats graph"},                             // 445 📊
    {"\U0001F4C8", "chart increasing", "growth trend up"},                  // 446 📈
    {"\U0001F4C9", "chart decreasing", "decline trend down"},               // 447 📉
    {"\U0001F5C2\uFE0F", "card index dividers", "organize"},                // 448 🗂️
    {"\U0001F5D1\uFE0F", "wastebasket", "trash delete bin"},                // 449 🗑️
    {"\u2705", "check mark button", "done yes"},                            // 450 ✅
    {"\u2611\uFE0F", "check box with check", "checkbox"},                   // 451 ☑️
    {"\u2714\uFE0F", "check mark", "done"},                                 // 452 ✔️
    {"\u274C", "cross mark", "no wrong"},                                   // 453 ❌
    {"\u274E", "cross mark button", ""},                                    // 454 ❎
    {"\u2795", "plus", "add"},                                              // 455 ➕
    {"\u2796", "minus", "subtract"},                                        // 456 ➖
    {"\u2797", "divide", "division"},                                       // 457 ➗
    {"\u2716\uFE0F", "multiply", "times"},                                  // 458 ✖️
    {"\u2753", "question mark", "help"},                                    // 459 ❓
    {"\u2757", "exclamation mark", "important"},                            // 460 ❗
    {"\u26A0\uFE0F", "warning", "caution alert"},                           // 461 ⚠️
    {"\U0001F6AB", "prohibited", "forbidden banned"},                       // 462 🚫
    {"\u267B\uFE0F", "recycling symbol", "recycle green"},                  // 463 ♻️
    {"\u2733\uFE0F", "eight spoked asterisk", "star"},                      // 464 ✳️
    {"\u2B55", "hollow red circle", ""},                                    // 465 ⭕
    {"\U0001F534", "red circle", ""},                                       // 466 🔴
    {"\U0001F7E0", "orange circle", ""},                                    // 467 🟠
    {"\U0001F7E1", "yellow circle", ""},                                    // 468 🟡
    {"\U0001F7E2", "green circle", ""},                                     // 469 🟢
    {"\U0001F535", "blue circle", ""},                                      // 470 🔵
    {"\U0001F7E3", "purple circle", ""},                                    // 471 🟣
    {"\u26AB", "black circle", ""},                                         // 472 ⚫
    {"\u26AA", "white circle", ""},                                         // 473 ⚪
    {"\U0001F53A", "red triangle up", ""},                                  // 474 🔺
    {"\U0001F53B", "red triangle down", ""},                                // 475 🔻
    {"\U0001F3F3\uFE0F", "white flag", "surrender"},                        // 476 🏳️
    {"\U0001F3F4", "black flag", "pirate"},                                 // 477 🏴
    {"\U0001F3C1", "chequered flag", "race finish"},                        // 478 🏁
    {"\U0001F6A9", "triangular flag", ""},                                  // 479 🚩
    {"\U0001F3F3\uFE0F\u200D\U0001F308", "rainbow flag", "pride lgbt"},     // 480 🏳️‍🌈
};
}  // namespace

std::span<const EmojiRow> emojiRows() {
    return kRows;
}

}  // namespace core::detail
